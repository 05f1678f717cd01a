// The event dialog of a parent's calendar page: the event form for one calendar, shown over the
// page without taking the keyboard focus away from where the parent was.
import type { Calendar, CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { useId } from "react";

import { EventDialogHead } from "../EventDialogHead";
import { EventForm } from "../EventForm";
import type { EventFormValues, PersonOption } from "../eventRules";

export type CalendarEventPanelState =
  null | { mode: "create"; initialDate: Date } | { mode: "edit"; event: CalendarEvent };

/** A series member here is one that names its series or has a series role; a rule alone is not. */
export function isSeriesMember(event: Pick<CalendarEvent, "recurringEventId" | "recurrenceInstanceType">): boolean {
  return Boolean(event.recurringEventId) || event.recurrenceInstanceType !== "SINGLE";
}

export interface CalendarEventPanelProps {
  state: CalendarEventPanelState;
  calendar: Calendar;
  people: readonly PersonOption[];
  scope: RecurrenceEditScope;
  onScopeChange: (scope: RecurrenceEditScope) => void;
  onCreate: (values: EventFormValues) => Promise<unknown>;
  onSave: (event: CalendarEvent, values: EventFormValues) => Promise<unknown>;
  onDelete: (event: CalendarEvent) => Promise<unknown>;
  onClose: () => void;
}

export function CalendarEventPanel({
  state,
  calendar,
  people,
  scope,
  onScopeChange,
  onCreate,
  onSave,
  onDelete,
  onClose,
}: CalendarEventPanelProps) {
  const titleId = useId();
  if (!state) return null;
  const writable = !calendar.readOnly;
  const event = state.mode === "edit" ? state.event : undefined;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-4">
      <div
        role="dialog"
        aria-labelledby={titleId}
        data-testid="event-dialog"
        className="flex max-h-[90vh] w-full max-w-2xl flex-col gap-4 overflow-y-auto rounded-3xl bg-white p-6 shadow-2xl"
        onKeyDown={(e) => {
          if (e.key === "Escape") onClose();
        }}
      >
        <EventDialogHead titleId={titleId} title={event ? "Termin bearbeiten" : "Termin erstellen"} onClose={onClose} />
        <EventForm
          key={event?.id ?? "new"}
          event={event}
          calendars={[calendar]}
          initialDate={state.mode === "create" ? state.initialDate : undefined}
          canCreate={writable}
          canEdit={writable}
          canDelete={writable}
          readOnly={calendar.readOnly}
          userOptions={people}
          {...(event
            ? {
                recurrenceInfo: {
                  isRecurring: isSeriesMember(event),
                  instanceType: event.recurrenceInstanceType,
                  recurringEventId: event.recurringEventId,
                },
                recurrenceEditScope: scope,
                onRecurrenceEditScopeChange: onScopeChange,
                onDelete: () => onDelete(event),
              }
            : {})}
          onSave={(values) => (event ? onSave(event, values) : onCreate(values))}
          onCancel={onClose}
        />
      </div>
    </div>
  );
}
