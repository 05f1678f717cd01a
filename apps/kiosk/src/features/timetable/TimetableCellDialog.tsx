// The dialog of one timetable cell: subject, room, teacher and note, with pick lists from the
// core's suggestions.
import type { TimetableSuggestions } from "@pellora/contracts";
import { List, Trash2 } from "lucide-react";
import { useId, useState } from "react";

import { Button, Modal } from "../../ui";
import { DialogCloseButton } from "./DialogCloseButton";
import type { CellDraft } from "./editing";

export interface TimetableCellDialogProps {
  title: string;
  draft: CellDraft;
  suggestions: TimetableSuggestions;
  hasEntry: boolean;
  canApply: boolean;
  timeError?: string | null;
  onDraftChange: (draft: CellDraft) => void;
  onApply: () => void;
  onClear: () => void;
  onClose: () => void;
}

type PickField = "subject" | "room" | "teacher";

const FIELDS: { field: keyof CellDraft; label: string; hint: string }[] = [
  { field: "subject", label: "Unterrichtsfach", hint: "Pflichtfeld, z. B. Mathematik oder Deutsch." },
  { field: "room", label: "Raum", hint: "Optional." },
  { field: "teacher", label: "Lehrkraft", hint: "Optional." },
  { field: "note", label: "Notiz", hint: "Optional, z. B. Sportsachen oder Material." },
];

const collator = new Intl.Collator("de-DE");

/** A suggestion list trimmed, without empty texts and duplicates, in German order. */
export function suggestionOptions(list: readonly string[]): string[] {
  return [...new Set(list.map((s) => s.trim()).filter((s) => s !== ""))].sort(collator.compare);
}

function SuggestionPicker({
  label,
  options,
  onPick,
  onClose,
}: {
  label: string;
  options: string[];
  onPick: (value: string) => void;
  onClose: () => void;
}) {
  const heading = `${label} auswählen`;
  return (
    <Modal
      aria-label={heading}
      data-testid="timetable-cell-suggestion-picker"
      onEscape={onClose}
      backdropClassName="bg-slate-950/30 p-6"
      className="flex max-h-[80vh] max-w-2xl flex-col border border-slate-200 p-5 shadow-xl"
    >
      <div className="flex items-center justify-between gap-4">
        <h3 className="text-xl font-bold">{heading}</h3>
        <DialogCloseButton
          label="Auswahl schliessen"
          testId="timetable-cell-suggestion-close"
          iconSize={22}
          onClose={onClose}
        />
      </div>
      <div className="mt-4 grid grid-cols-3 gap-2 overflow-y-auto">
        {options.map((value) => (
          <button
            key={value}
            type="button"
            data-testid="timetable-cell-suggestion-option"
            data-value={value}
            className="min-h-12 rounded-xl border border-slate-200 bg-slate-50 px-3 py-2 text-left font-semibold text-slate-900 active:bg-sky-100"
            onClick={() => onPick(value)}
          >
            {value}
          </button>
        ))}
      </div>
    </Modal>
  );
}

export function TimetableCellDialog({
  title,
  draft,
  suggestions,
  hasEntry,
  canApply,
  timeError,
  onDraftChange,
  onApply,
  onClear,
  onClose,
}: TimetableCellDialogProps) {
  const [picker, setPicker] = useState<PickField | null>(null);
  const idBase = useId();
  const lists: Record<PickField, string[]> = {
    subject: suggestionOptions(suggestions.subjects),
    room: suggestionOptions(suggestions.rooms),
    teacher: suggestionOptions(suggestions.teachers),
  };
  const hasPicker = (field: keyof CellDraft): field is PickField =>
    field === "subject" || ((field === "room" || field === "teacher") && lists[field].length > 0);
  const pickerLabel = FIELDS.find((f) => f.field === picker)?.label ?? "";

  return (
    <>
      <Modal
        aria-labelledby={`${idBase}-title`}
        data-testid="timetable-cell-dialog"
        onEscape={onClose}
        backdropClassName="bg-slate-950/50 p-6"
        className="flex max-w-xl flex-col border-0 shadow-2xl"
      >
        <div className="flex items-start justify-between gap-4">
          <div>
            <h2 id={`${idBase}-title`} className="text-2xl font-bold text-slate-950">
              {title}
            </h2>
            <p className="mt-1 text-slate-600">Diese Zelle gilt nur für diesen Wochentag und diese Tabellenzeile.</p>
          </div>
          <DialogCloseButton testId="timetable-cell-close" onClose={onClose} />
        </div>

        <div className="mt-5 flex flex-col gap-4">
          {FIELDS.map(({ field, label, hint }) => {
            const inputId = `${idBase}-${field}`;
            return (
              <div key={field}>
                <label htmlFor={inputId} className="block font-semibold text-slate-900">
                  {label}
                </label>
                <p id={`${inputId}-hint`} className="text-sm text-slate-500">
                  {hint}
                </p>
                <div className="mt-1 flex gap-2">
                  <input
                    id={inputId}
                    aria-describedby={`${inputId}-hint`}
                    data-testid={`timetable-cell-${field}-input`}
                    className="min-h-12 w-full rounded-xl border border-slate-300 px-3 text-lg focus:border-sky-600 focus:outline-none"
                    value={draft[field]}
                    autoComplete="off"
                    onChange={(e) => onDraftChange({ ...draft, [field]: e.target.value })}
                  />
                  {hasPicker(field) ? (
                    <button
                      type="button"
                      aria-label={`${label} aus Liste wählen`}
                      title={`${label} aus Liste wählen`}
                      data-testid={`timetable-cell-${field}-picker`}
                      className="flex min-h-12 min-w-12 items-center justify-center rounded-xl border border-slate-300 bg-slate-50 text-slate-700 active:bg-slate-100"
                      onClick={() => setPicker(field)}
                    >
                      <List size={22} aria-hidden />
                    </button>
                  ) : null}
                </div>
              </div>
            );
          })}
        </div>

        {timeError ? (
          <p className="mt-4 font-semibold text-red-600" data-testid="timetable-cell-time-error" role="alert">
            {timeError}
          </p>
        ) : null}

        <div className="mt-6 flex flex-wrap items-center justify-end gap-3">
          {hasEntry ? (
            <Button variant="secondary" data-testid="timetable-cell-clear" type="button" onClick={onClear}>
              <Trash2 size={20} aria-hidden />
              Zelle leeren
            </Button>
          ) : null}
          <Button data-testid="timetable-cell-save" type="button" disabled={!canApply} onClick={onApply}>
            Übernehmen
          </Button>
        </div>
      </Modal>

      {picker ? (
        <SuggestionPicker
          label={pickerLabel}
          options={lists[picker]}
          onClose={() => setPicker(null)}
          onPick={(value) => {
            onDraftChange({ ...draft, [picker]: value });
            setPicker(null);
          }}
        />
      ) : null}
    </>
  );
}
