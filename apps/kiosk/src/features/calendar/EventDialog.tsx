// The one dialog in which events are created, changed, deleted and looked at.
import type { Calendar, CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { isSeriesEvent } from "@pellora/contracts";
import { useEffect, useId, useRef } from "react";

import { Modal } from "../../ui";
import { EventDetails } from "./EventDetails";
import { EventDialogHead } from "./EventDialogHead";
import { EventForm } from "./EventForm";
import type { EventDialogState, EventFormValues, PersonOption } from "./eventRules";

export interface EventDialogProps {
  state: EventDialogState;
  calendars: readonly Calendar[];
  userOptions: readonly PersonOption[];
  readOnly: boolean;
  canDelete: boolean;
  onRecurrenceEditScopeChange?: (scope: RecurrenceEditScope) => void;
  onCreate: (values: EventFormValues) => void | Promise<unknown>;
  onSave: (event: CalendarEvent, values: EventFormValues, scope: RecurrenceEditScope) => void | Promise<unknown>;
  onDelete: (event: CalendarEvent, scope: RecurrenceEditScope) => void | Promise<unknown>;
  onClose: () => void;
}

const TITLES = { create: "Termin erstellen", edit: "Termin bearbeiten", readonly: "Termindetails" } as const;

export function EventDialog(props: EventDialogProps) {
  if (!props.state) return null;
  return <OpenEventDialog {...props} state={props.state} />;
}

function OpenEventDialog({
  state,
  calendars,
  userOptions,
  readOnly,
  canDelete,
  onRecurrenceEditScopeChange,
  onCreate,
  onSave,
  onDelete,
  onClose,
}: EventDialogProps & { state: NonNullable<EventDialogState> }) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  // The dialog stands over the middle of the window, wherever the page was scrolled to.
  useEffect(() => {
    panel.current?.scrollIntoView?.({ block: "center" });
  }, []);

  let body;
  if (state.mode === "create") {
    const none = calendars.length === 0;
    body = (
      <EventForm
        calendars={calendars}
        initialDate={state.initialDate}
        canCreate={!readOnly && !none}
        canEdit={false}
        canDelete={false}
        readOnly={readOnly || none}
        userOptions={userOptions}
        onSave={onCreate}
        onCancel={onClose}
      />
    );
  } else if (state.mode === "edit") {
    const { event, recurrenceEditScope } = state;
    body = (
      <EventForm
        event={event}
        calendars={calendars.filter((c) => c.id === event.calendarId)}
        canCreate={false}
        canEdit={!readOnly}
        canDelete={canDelete}
        readOnly={readOnly}
        userOptions={userOptions}
        recurrenceInfo={{
          isRecurring: isSeriesEvent(event),
          instanceType: event.recurrenceInstanceType,
          recurringEventId: event.recurringEventId,
        }}
        recurrenceEditScope={recurrenceEditScope}
        onRecurrenceEditScopeChange={onRecurrenceEditScopeChange}
        onSave={(values) => onSave(event, values, recurrenceEditScope)}
        onDelete={() => onDelete(event, recurrenceEditScope)}
        onCancel={onClose}
      />
    );
  } else {
    body = <EventDetails event={state.event} onClose={onClose} />;
  }

  return (
    <Modal aria-labelledby={titleId} data-testid="event-dialog" className="flex max-h-[90vh] max-w-2xl flex-col gap-4">
      <EventDialogHead titleId={titleId} title={TITLES[state.mode]} onClose={onClose} headRef={panel} />
      {body}
    </Modal>
  );
}
