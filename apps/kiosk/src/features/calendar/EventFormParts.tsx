// Pieces of the event form: a bound input, the series notice with the choice of scope, the
// participants and the buttons at the form's foot.
import type { RecurrenceEditScope } from "@pellora/contracts";
import { Repeat, Save, Trash2, X } from "lucide-react";

import { Button, Field, fieldClass } from "../../ui";
import type { PersonOption } from "./eventRules";

export const checkRow =
  "flex min-h-12 cursor-pointer items-center gap-3 rounded-xl border border-slate-200 px-3 text-lg has-[:checked]:border-sky-600 has-[:checked]:bg-sky-50";
export const checkBox = "size-6 accent-sky-700";

/** A labelled one-line input of the form. */
export function EventInput({
  label,
  value,
  onChange,
  disabled,
  type,
  testId,
  placeholder,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  disabled: boolean;
  type?: "datetime-local";
  testId?: string;
  placeholder?: string;
}) {
  return (
    <Field label={label}>
      {(ids) => (
        <input
          {...ids}
          type={type}
          className={fieldClass}
          data-testid={testId}
          placeholder={placeholder}
          value={value}
          disabled={disabled}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </Field>
  );
}

const SCOPES = [
  ["THIS_INSTANCE", "Nur diesen Termin"],
  ["SERIES", "Ganze Serie"],
] as const;

/** "Dieser Termin ist Teil einer Terminserie.", with the choice of scope when one is offered. */
export function SeriesNotice({
  offerScope,
  scope,
  onScopeChange,
}: {
  offerScope: boolean;
  scope: RecurrenceEditScope;
  onScopeChange?: (scope: RecurrenceEditScope) => void;
}) {
  return (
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
          {SCOPES.map(([value, label]) => (
            <label key={value} className={`${checkRow} bg-white`}>
              <input
                type="radio"
                name="recurrence-edit-scope"
                className={checkBox}
                checked={scope === value}
                onChange={() => onScopeChange?.(value)}
              />
              {label}
            </label>
          ))}
        </div>
      ) : null}
    </div>
  );
}

/** "Teilnehmer": one check box per person. */
export function ParticipantsField({
  options,
  chosen,
  disabled,
  onToggle,
}: {
  options: readonly PersonOption[];
  chosen: readonly string[];
  disabled: boolean;
  onToggle: (id: string, on: boolean) => void;
}) {
  return (
    <fieldset className="flex flex-col gap-2">
      <legend className="mb-1 font-semibold text-slate-900">Teilnehmer</legend>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
        {options.map((person) => (
          <label key={person.id} className={checkRow}>
            <input
              type="checkbox"
              className={checkBox}
              data-testid={`event-participant-${person.id}`}
              checked={chosen.includes(person.id)}
              disabled={disabled}
              onChange={(e) => onToggle(person.id, e.target.checked)}
            />
            {person.displayName}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

/** "Löschen" (when `onDelete` is given), "Abbrechen" and "Speichern", kept in view at the foot. */
export function EventFormButtons({
  busy,
  saveEnabled,
  onDelete,
  onCancel,
}: {
  busy: boolean;
  saveEnabled: boolean;
  onDelete?: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="sticky -bottom-6 -mx-6 -mb-6 flex flex-wrap items-center justify-end gap-3 border-t border-slate-200 bg-white px-6 pt-4 pb-6">
      {onDelete ? (
        <Button
          type="button"
          variant="ghost"
          className="mr-auto text-red-700 hover:bg-red-50"
          disabled={busy}
          onClick={onDelete}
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
  );
}
