// The form of one event: title, calendar, times, place, description and participants, with the
// series notice and, for a Google series, the choice between this date and the whole series.
import type { Calendar, CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { DEFAULT_RECURRENCE_EDIT_SCOPE } from "@pellora/contracts";

import { Field, fieldClass } from "../../ui";
import { checkBox, checkRow, EventFormButtons, EventInput, ParticipantsField, SeriesNotice } from "./EventFormParts";
import type { EventFormValues, PersonOption } from "./eventRules";
import { useEventForm } from "./useEventForm";

export interface RecurrenceInfo {
  isRecurring: boolean;
  instanceType: CalendarEvent["recurrenceInstanceType"];
  recurringEventId: string | null;
}

export interface EventFormProps {
  event?: CalendarEvent;
  calendars: readonly Pick<Calendar, "id" | "name">[];
  initialDate?: Date;
  canCreate: boolean;
  canEdit: boolean;
  canDelete: boolean;
  readOnly: boolean;
  userOptions: readonly PersonOption[];
  recurrenceInfo?: RecurrenceInfo;
  recurrenceEditScope?: RecurrenceEditScope;
  onRecurrenceEditScopeChange?: (scope: RecurrenceEditScope) => void;
  /** Resolves when the change is done; a rejection keeps the form as it is and shows the message. */
  onSave: (values: EventFormValues) => void | Promise<unknown>;
  onDelete?: () => void | Promise<unknown>;
  onCancel: () => void;
}

export function EventForm({
  event,
  calendars,
  initialDate,
  canCreate,
  canEdit,
  canDelete,
  readOnly,
  userOptions,
  recurrenceInfo,
  recurrenceEditScope,
  onRecurrenceEditScopeChange,
  onSave,
  onDelete,
  onCancel,
}: EventFormProps) {
  const maySave = event ? canEdit && !readOnly : canCreate && !readOnly;
  const form = useEventForm({ event, calendars, initialDate, maySave, onSave });
  const { values, set, busy } = form;

  const offerScope =
    Boolean(recurrenceInfo?.isRecurring) &&
    event?.provider === "GOOGLE" &&
    !readOnly &&
    onRecurrenceEditScopeChange !== undefined;
  const disabled = readOnly || busy;
  /** What binds a one-line input to the text value `name`. */
  const bind = (name: "title" | "startAt" | "endAt" | "location") => ({
    value: values[name],
    disabled,
    onChange: (value: string) => set(name, value),
  });

  return (
    <form className="flex flex-col gap-4" onSubmit={form.submit} noValidate>
      {recurrenceInfo?.isRecurring ? (
        <SeriesNotice
          offerScope={offerScope}
          scope={recurrenceEditScope ?? DEFAULT_RECURRENCE_EDIT_SCOPE}
          onScopeChange={onRecurrenceEditScopeChange}
        />
      ) : null}

      <EventInput label="Titel" testId="event-title-input" {...bind("title")} />
      <Field label="Kalender">
        {(ids) => (
          <select
            {...ids}
            className={fieldClass}
            value={values.calendarId}
            disabled={disabled}
            onChange={(e) => set("calendarId", e.target.value)}
          >
            {calendars.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        )}
      </Field>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <EventInput label="Start" type="datetime-local" testId="event-start-input" {...bind("startAt")} />
        <EventInput label="Ende" type="datetime-local" testId="event-end-input" {...bind("endAt")} />
      </div>
      <label className={`${checkRow} self-start`}>
        <input
          type="checkbox"
          className={checkBox}
          checked={values.allDay}
          disabled={disabled}
          onChange={(e) => set("allDay", e.target.checked)}
        />
        Ganztag
      </label>
      <EventInput label="Ort" placeholder="Ort" {...bind("location")} />
      <Field label="Beschreibung">
        {(ids) => (
          <textarea
            {...ids}
            className={`${fieldClass} min-h-24 py-2`}
            placeholder="Beschreibung"
            value={values.description}
            disabled={disabled}
            onChange={(e) => set("description", e.target.value)}
          />
        )}
      </Field>
      {userOptions.length > 0 ? (
        <ParticipantsField
          options={userOptions}
          chosen={values.participantUserIds}
          disabled={disabled}
          onToggle={form.toggleParticipant}
        />
      ) : null}

      {form.problem ? (
        <p role="alert" className="font-semibold text-red-700" data-testid="event-form-error">
          {form.problem}
        </p>
      ) : null}

      <EventFormButtons
        busy={busy}
        saveEnabled={form.saveEnabled}
        onDelete={event && canDelete && !readOnly && onDelete ? () => void form.run(onDelete) : undefined}
        onCancel={onCancel}
      />
    </form>
  );
}
