// The larger fields of the routine form: the recurrence with its coming days, the time of
// visibility and the list of steps. Each shows a part of the form and reports changes as patches.
import { ArrowDown, ArrowUp, Plus, Trash2 } from "lucide-react";
import type { ReactNode } from "react";

import { inZone } from "../../lib/zonedTime";
import { Button, fieldClass } from "../../ui";
import { LabelledInput } from "../admin";
import { IconButton, ModeButton, ModeChoice, toggleInList } from "../admin";
import {
  DAY_CODES,
  DAY_LABEL,
  describeRule,
  formatDay,
  nextDays,
  RECURRENCE_MODES,
  writeRecurrence,
} from "./recurrence";
import { moveStep, type RoutineFormState, type TimeMode } from "./routineRules";

interface FieldProps {
  form: RoutineFormState;
  set: (patch: Partial<RoutineFormState>) => void;
}

const TIME_MODES: { mode: TimeMode; label: string }[] = [
  { mode: "always", label: "Immer" },
  { mode: "from", label: "Ab Uhrzeit" },
  { mode: "window", label: "Zeitfenster" },
];

/** A titled group of the form's controls. */
function FieldGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <p className="font-semibold">{title}</p>
      {children}
    </div>
  );
}

/** The days the chosen recurrence falls on next, from today on the family's calendar. */
function upcomingDays(form: RoutineFormState) {
  if (form.recurrenceMode === "custom" && form.customDays.length === 0) return [];
  const rule = writeRecurrence(form.recurrenceMode, form.customDays, form.keptRule);
  const today = inZone(new Date());
  return nextDays(rule, { year: today.getFullYear(), month: today.getMonth() + 1, day: today.getDate() });
}

/** "Wiederholung": daily, Monday to Friday, chosen weekdays, or the kept rule of an edited routine. */
export function RecurrenceField({ form, set }: FieldProps) {
  const upcoming = upcomingDays(form);
  return (
    <FieldGroup title="Wiederholung">
      <ModeChoice
        options={RECURRENCE_MODES}
        chosen={form.recurrenceMode}
        testIdPrefix="routine-recurrence"
        onChoose={(recurrenceMode) => set({ recurrenceMode })}
      />
      {form.recurrenceMode === "keep" ? (
        <p className="text-slate-700" data-testid="routine-recurrence-kept">
          {`Gespeicherte Regel bleibt: ${describeRule(form.keptRule)}`}
        </p>
      ) : null}
      {form.recurrenceMode === "custom" ? (
        <div className="flex flex-wrap gap-2" role="group" aria-label="Wochentage">
          {DAY_CODES.map((code) => (
            <ModeButton
              key={code}
              chosen={form.customDays.includes(code)}
              testId={`routine-day-${code}`}
              onPress={() => set({ customDays: toggleInList(form.customDays, code) })}
            >
              {DAY_LABEL[code]}
            </ModeButton>
          ))}
        </div>
      ) : null}
      <p className="text-sm text-slate-500" data-testid="routine-next-days">
        {upcoming.length > 0 ? `Nächste Tage: ${upcoming.map(formatDay).join(" · ")}` : "Keine weiteren Tage."}
      </p>
    </FieldGroup>
  );
}

/** "Zeit": always, from a time on, or a window whose end marks the routine overdue. */
export function TimeField({ form, set }: FieldProps) {
  return (
    <FieldGroup title="Zeit">
      <ModeChoice
        options={TIME_MODES}
        chosen={form.timeMode}
        testIdPrefix="routine-time"
        onChoose={(timeMode) => set({ timeMode })}
      />
      {form.timeMode !== "always" ? (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <LabelledInput
            label="Anzeigen ab"
            type="time"
            value={form.visibleFromTime}
            onValue={(visibleFromTime) => set({ visibleFromTime })}
          />
          {form.timeMode === "window" ? (
            <LabelledInput
              label="Überfällig ab"
              type="time"
              value={form.visibleUntilTime}
              onValue={(visibleUntilTime) => set({ visibleUntilTime })}
            />
          ) : null}
        </div>
      ) : null}
    </FieldGroup>
  );
}

/** "Schritte": each step's title and "Pflicht", moved up or down or removed; "Schritt" adds one. */
export function StepsField({ form, set }: FieldProps) {
  const setStep = (index: number, patch: Partial<RoutineFormState["steps"][number]>) =>
    set({ steps: form.steps.map((s, i) => (i === index ? { ...s, ...patch } : s)) });
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <p className="font-semibold">Schritte</p>
        <Button
          type="button"
          variant="ghost"
          onClick={() => set({ steps: [...form.steps, { title: "", required: true }] })}
        >
          <Plus aria-hidden className="size-5" />
          Schritt
        </Button>
      </div>
      {form.steps.map((step, index) => (
        <div key={index} className="flex flex-wrap items-center gap-2">
          <input
            className={`${fieldClass} min-w-48 flex-1`}
            data-testid={`routine-step-input-${index}`}
            aria-label={`Schritt ${index + 1}`}
            value={step.title}
            onChange={(e) => setStep(index, { title: e.target.value })}
          />
          <label className="flex min-h-12 items-center gap-2 px-2 font-semibold">
            <input
              type="checkbox"
              className="size-6"
              checked={step.required}
              onChange={(e) => setStep(index, { required: e.target.checked })}
            />
            Pflicht
          </label>
          <IconButton label="Schritt nach oben" onPress={() => set({ steps: moveStep(form.steps, index, -1) })}>
            <ArrowUp aria-hidden className="size-5" />
          </IconButton>
          <IconButton label="Schritt nach unten" onPress={() => set({ steps: moveStep(form.steps, index, 1) })}>
            <ArrowDown aria-hidden className="size-5" />
          </IconButton>
          <IconButton
            label="Schritt entfernen"
            danger
            onPress={() => set({ steps: form.steps.filter((_, i) => i !== index) })}
          >
            <Trash2 aria-hidden className="size-5" />
          </IconButton>
        </div>
      ))}
    </div>
  );
}
