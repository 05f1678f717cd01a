// The event dialog of a parent's calendar page: the event form for one calendar, shown over the
// page without taking the keyboard focus away from where the parent was.
import type { Calendar, CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { X } from "lucide-react";
import { useId } from "react";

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
        <div className="flex items-start justify-between gap-4">
          <h2 id={titleId} className="text-2xl font-black text-slate-950">
            {event ? "Termin bearbeiten" : "Termin erstellen"}
          </h2>
          <button
            type="button"
            aria-label="Schliessen"
            title="Schliessen"
            onClick={onClose}
            className="inline-flex size-12 shrink-0 cursor-pointer items-center justify-center rounded-2xl bg-slate-100 text-slate-700 hover:bg-slate-200"
          >
            <X aria-hidden className="size-6" />
          </button>
        </div>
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
