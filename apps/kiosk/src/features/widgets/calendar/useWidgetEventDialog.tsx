// The event dialog of the calendar widgets: who opens it with which rights, in which mode, and
// what a save or delete sends. The rights and the dialog are the family calendar's.
import {
  type Calendar,
  type CalendarEvent,
  DEFAULT_RECURRENCE_EDIT_SCOPE,
  type RecurrenceEditScope,
} from "@pellora/contracts";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { type ReactNode, useState } from "react";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { lazyPart } from "../../../lib/lazyPart";
import { DialogSlot } from "../../../ui";
import { usePermissions } from "../../auth";
import { useBoardSession } from "../../boardSession";
import {
  canDeleteEvent,
  canEditEvent,
  creatableCalendars,
  type EventDialogState,
  type EventFormValues,
  toCreateInput,
  toUpdateInput,
} from "../../calendar";
// The dialog and its form load when an event is first opened.
const EventDialog = lazyPart(() => import("../../calendar/EventDialog").then((m) => ({ default: m.EventDialog })));

export interface WidgetEventDialog {
  canCreate: boolean;
  open(event: CalendarEvent): void;
  create(start: Date): void;
  dialog: ReactNode;
}

/** What the person tapped: a new event at a start, or an event to open. */
type Intent = { kind: "create"; start: Date } | { kind: "open"; event: CalendarEvent };

/**
 * The user is the board's session user, else its acting person, else none (outside a board);
 * requests carry the board's token. An event opens for editing when that user may change it,
 * else read-only; a saved change refreshes the events and the board.
 *
 * On a board without a session, what only a signed-in person can do (a new event, changing one)
 * asks for the sign-in first and carries on once the signed-in person's rights are known; an
 * event whose sign-in was declined opens read-only.
 */
export function useWidgetEventDialog(calendars: readonly Calendar[]): WidgetEventDialog {
  const board = useBoardSession();
  const userId = board?.sessionUserId ?? board?.actorUserId ?? null;
  const token = board?.sessionToken ?? null;
  const permissions = usePermissions(userId);
  const has = permissions.hasAnyPermission;
  const queryClient = useQueryClient();
  const [state, setState] = useState<EventDialogState>(null);
  const [afterSignIn, setAfterSignIn] = useState<Intent | null>(null);

  const writing = state?.mode === "create" || state?.mode === "edit";
  const profiles = useQuery({
    queryKey: queryKeys.profiles(),
    queryFn: () => coreApi.listProfiles(),
    enabled: writing,
  });

  const creatable = creatableCalendars(calendars, userId, has);
  const mayEdit = (event: CalendarEvent) => canEditEvent(event, calendars, userId, has);
  const canCreate = creatable.length > 0;

  const finish = async () => {
    setState(null);
    await queryClient.invalidateQueries({ queryKey: queryKeys.calendarEvents() });
    await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
  };
  const editing = state?.mode === "edit";
  const readOnly = state?.mode === "create" ? !canCreate : !editing || !state || !mayEdit(state.event);

  const dialogFor = (intent: Intent): EventDialogState => {
    if (intent.kind === "create") return canCreate ? { mode: "create", initialDate: intent.start } : null;
    const { event } = intent;
    return mayEdit(event)
      ? { mode: "edit", event, recurrenceEditScope: DEFAULT_RECURRENCE_EDIT_SCOPE }
      : { mode: "readonly", event };
  };

  // Signed in: the dialog opens as soon as the board carries the session and its person's rights.
  if (afterSignIn && token && !permissions.isLoading) {
    setAfterSignIn(null);
    setState(dialogFor(afterSignIn));
  }

  const begin = async (intent: Intent) => {
    if (!board || token) {
      setState(dialogFor(intent));
      return;
    }
    if (await board.onRequireActionAuth()) setAfterSignIn(intent);
    else if (intent.kind === "open") setState({ mode: "readonly", event: intent.event });
  };

  return {
    canCreate,
    open: (event) => {
      if (mayEdit(event)) void begin({ kind: "open", event });
      else setState({ mode: "readonly", event });
    },
    create: (start) => {
      if (canCreate) void begin({ kind: "create", start });
    },
    dialog: (
      <DialogSlot open={state !== null}>
        <EventDialog
          state={state}
          calendars={state?.mode === "create" ? creatable : calendars}
          userOptions={profiles.data ?? []}
          readOnly={readOnly}
          canDelete={editing && canDeleteEvent(state.event, calendars, userId, has)}
          onRecurrenceEditScopeChange={(scope: RecurrenceEditScope) =>
            setState((d) => (d?.mode === "edit" ? { ...d, recurrenceEditScope: scope } : d))
          }
          onCreate={async (values: EventFormValues) => {
            await coreApi.createCalendarEvent(toCreateInput(values), token);
            await finish();
          }}
          onSave={async (event, values, scope) => {
            await coreApi.updateCalendarEvent(event.id, toUpdateInput(values, scope), token);
            await finish();
          }}
          onDelete={async (event, scope) => {
            await coreApi.deleteCalendarEvent(event.id, scope, token);
            await finish();
          }}
          onClose={() => setState(null)}
        />
      </DialogSlot>
    ),
  };
}
