// The event dialog of the calendar widgets: who opens it with which rights, and in which mode.
import type { Calendar, CalendarEvent } from "@pellora/contracts";
import { useState } from "react";

import { useWidgetActions } from "../../board/widgetActions";
import {
  canEditEventFor,
  creatableCalendarsFor,
  WidgetEventDialog,
  type WidgetEventDialogState,
} from "./eventDialogSeam";

export interface WidgetEventDialog {
  canCreate: boolean;
  open(event: CalendarEvent): void;
  create(start: Date): void;
  dialog: React.ReactNode;
}

/**
 * The user is the board's session user, else its acting person, else none (outside a board);
 * an event opens for editing when that user may change it, else read-only.
 */
export function useWidgetEventDialog(calendars: readonly Calendar[]): WidgetEventDialog {
  const actions = useWidgetActions();
  const userId = actions?.sessionUserId ?? actions?.actorUserId ?? null;
  const [state, setState] = useState<WidgetEventDialogState>(null);
  const creatable = creatableCalendarsFor(calendars, userId);
  const canCreate = creatable.length > 0;
  return {
    canCreate,
    open: (event) =>
      setState(
        canEditEventFor(event, calendars, userId)
          ? { mode: "edit", event, recurrenceEditScope: "THIS_INSTANCE" }
          : { mode: "readonly", event },
      ),
    create: (start) => {
      if (canCreate) setState({ mode: "create", initialDate: start });
    },
    dialog: state ? <WidgetEventDialog state={state} onClose={() => setState(null)} /> : null,
  };
}
