// The form of one event: title, calendar, times, place, description and participants, with the
// series notice and, for a Google series, the choice between this date and the whole series.
import type { Calendar, CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { DEFAULT_RECURRENCE_EDIT_SCOPE } from "@pellora/contracts";
import { Repeat, Save, Trash2, X } from "lucide-react";
import { type FormEvent, useState } from "react";

import { Button, Field, fieldClass } from "../../ui";
import { eventFormProblem, type EventFormValues, initialEventFormValues, type PersonOption } from "./eventRules";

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

const checkRow =
  "flex min-h-12 cursor-pointer items-center gap-3 rounded-xl border border-slate-200 px-3 text-lg has-[:checked]:border-sky-600 has-[:checked]:bg-sky-50";
const checkBox = "size-6 accent-sky-700";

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
  const [values, setValues] = useState<EventFormValues>(() => initialEventFormValues(event, calendars, initialDate));
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  const maySave = event ? canEdit && !readOnly : canCreate && !readOnly;
  const saveEnabled = maySave && values.title !== "" && values.calendarId !== "" && !busy;
  const set = <K extends keyof EventFormValues>(key: K, value: EventFormValues[K]) => {
    setValues((v) => ({ ...v, [key]: value }));
    setProblem(null);
  };
  const toggleParticipant = (id: string, on: boolean) =>
    set(
      "participantUserIds",
      on ? [...values.participantUserIds, id] : values.participantUserIds.filter((p) => p !== id),
    );

  const run = async (action: () => void | Promise<unknown>) => {
    setBusy(true);
    try {
      await action();
    } catch (error) {
      setProblem(
        error instanceof Error && error.message ? error.message : "Der Termin konnte nicht gespeichert werden.",
      );
    } finally {
      setBusy(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!saveEnabled) return;
    const rule = eventFormProblem(values);
    if (rule) {
      setProblem(rule);
      return;
    }
    void run(() => onSave(values));
  };

  const offerScope =
    Boolean(recurrenceInfo?.isRecurring) &&
    event?.provider === "GOOGLE" &&
    !readOnly &&
    onRecurrenceEditScopeChange !== undefined;
  const scope = recurrenceEditScope ?? DEFAULT_RECURRENCE_EDIT_SCOPE;
  const disabled = readOnly || busy;

  return (
    <form className="flex flex-col gap-4" onSubmit={submit} noValidate>
      {recurrenceInfo?.isRecurring ? (
        <div
          className="flex flex-col gap-3 rounded-2xl border border-amber-300 bg-amber-50 p-4 text-amber-950"
          data-testid="event-series-notice"
        >
          <p className="flex items-center gap-2 font-semibold">
            <Repeat aria-hidden className="size-5" />
            Dieser Termin ist Teil einer Terminserie.
          </p>
          {offerScope ? (
            <div role="radiogroup" aria-label="Änderung gilt für" className="flex flex-wrap gap-3">
              {(
                [
                  ["THIS_INSTANCE", "Nur diesen Termin"],
                  ["SERIES", "Ganze Serie"],
                ] as const
              ).map(([value, label]) => (
                <label key={value} className={`${checkRow} bg-white`}>
                  <input
                    type="radio"
                    name="recurrence-edit-scope"
                    className={checkBox}
                    checked={scope === value}
                    onChange={() => onRecurrenceEditScopeChange?.(value)}
                  />
                  {label}
                </label>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}

      <Field label="Titel">
        {(ids) => (
          <input
            {...ids}
            className={fieldClass}
            data-testid="event-title-input"
            value={values.title}
            disabled={disabled}
            onChange={(e) => set("title", e.target.value)}
          />
        )}
      </Field>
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
        <Field label="Start">
          {(ids) => (
            <input
              {...ids}
              type="datetime-local"
              className={fieldClass}
              data-testid="event-start-input"
              value={values.startAt}
              disabled={disabled}
              onChange={(e) => set("startAt", e.target.value)}
            />
          )}
        </Field>
        <Field label="Ende">
          {(ids) => (
            <input
              {...ids}
              type="datetime-local"
              className={fieldClass}
              data-testid="event-end-input"
              value={values.endAt}
              disabled={disabled}
              onChange={(e) => set("endAt", e.target.value)}
            />
          )}
        </Field>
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
      <Field label="Ort">
        {(ids) => (
          <input
            {...ids}
            className={fieldClass}
            placeholder="Ort"
            value={values.location}
            disabled={disabled}
            onChange={(e) => set("location", e.target.value)}
          />
        )}
      </Field>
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
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-1 font-semibold text-slate-900">Teilnehmer</legend>
          <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
            {userOptions.map((person) => (
              <label key={person.id} className={checkRow}>
                <input
                  type="checkbox"
                  className={checkBox}
                  data-testid={`event-participant-${person.id}`}
                  checked={values.participantUserIds.includes(person.id)}
                  disabled={disabled}
                  onChange={(e) => toggleParticipant(person.id, e.target.checked)}
                />
                {person.displayName}
              </label>
            ))}
          </div>
        </fieldset>
      ) : null}

      {problem ? (
        <p role="alert" className="font-semibold text-red-700" data-testid="event-form-error">
          {problem}
        </p>
      ) : null}

      <div className="sticky -bottom-6 -mx-6 -mb-6 flex flex-wrap items-center justify-end gap-3 border-t border-slate-200 bg-white px-6 pt-4 pb-6">
        {event && canDelete && !readOnly && onDelete ? (
          <Button
            type="button"
            variant="ghost"
            className="mr-auto text-red-700 hover:bg-red-50"
            disabled={busy}
            onClick={() => void run(onDelete)}
          >
            <Trash2 aria-hidden className="size-5" />
            Löschen
          </Button>
        ) : null}
        <Button type="button" variant="secondary" onClick={onCancel}>
          <X aria-hidden className="size-5" />
          Abbrechen
        </Button>
        <Button type="submit" data-testid="event-save-button" disabled={!saveEnabled}>
          <Save aria-hidden className="size-5" />
          Speichern
        </Button>
      </div>
    </form>
  );
}
