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
import { usePermissions } from "../../auth/permissions";
import { useWidgetActions } from "../../board/widgetActions";
import { EventDialog } from "../../calendar/EventDialog";
import {
  canDeleteEvent,
  canEditEvent,
  creatableCalendars,
  type EventDialogState,
  type EventFormValues,
  toCreateInput,
  toUpdateInput,
} from "../../calendar/eventRules";

export interface WidgetEventDialog {
  canCreate: boolean;
  open(event: CalendarEvent): void;
  create(start: Date): void;
  dialog: ReactNode;
}

/**
 * The user is the board's session user, else its acting person, else none (outside a board);
 * requests carry the board's token. An event opens for editing when that user may change it,
 * else read-only; a saved change refreshes the events and the board.
 */
export function useWidgetEventDialog(calendars: readonly Calendar[]): WidgetEventDialog {
  const actions = useWidgetActions();
  const userId = actions?.sessionUserId ?? actions?.actorUserId ?? null;
  const token = actions?.sessionToken ?? null;
  const has = usePermissions(userId).hasAnyPermission;
  const queryClient = useQueryClient();
  const [state, setState] = useState<EventDialogState>(null);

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

  return {
    canCreate,
    open: (event) =>
      setState(
        mayEdit(event)
          ? { mode: "edit", event, recurrenceEditScope: DEFAULT_RECURRENCE_EDIT_SCOPE }
          : { mode: "readonly", event },
      ),
    create: (start) => {
      if (canCreate) setState({ mode: "create", initialDate: start });
    },
    dialog: (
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
    ),
  };
}
