// Rules of the parent routine pages: the form read from a template, its checks and body, the
// list's order and chips, and the step moves.
import type { RoutineTemplate, User } from "@pellora/contracts";

import { checkTitleAndPeople, nameOf } from "../admin";
import { type DayCode, readRecurrence, type RecurrenceMode, writeRecurrence } from "./recurrence";

export type TimeMode = "always" | "from" | "window";

export interface RoutineStepForm {
  title: string;
  required: boolean;
}

export interface RoutineFormState {
  title: string;
  description: string;
  assigneeIds: string[];
  recurrenceMode: RecurrenceMode;
  customDays: DayCode[];
  /** The stored rule, sent back unchanged in mode "keep". */
  keptRule: string | null;
  timeMode: TimeMode;
  visibleFromTime: string;
  visibleUntilTime: string;
  verificationRequired: boolean;
  active: boolean;
  steps: RoutineStepForm[];
}

export const NEW_ROUTINE_FORM: RoutineFormState = {
  title: "Morgenroutine",
  description: "",
  assigneeIds: [],
  recurrenceMode: "weekdays",
  customDays: ["MO", "TU", "WE", "TH", "FR"],
  keptRule: null,
  timeMode: "window",
  visibleFromTime: "07:00",
  visibleUntilTime: "08:00",
  verificationRequired: false,
  active: true,
  steps: [
    { title: "Bett machen", required: true },
    { title: "Schulbrot einpacken", required: true },
    { title: "Zähne putzen", required: true },
  ],
};

/** The form holding `template`. */
export function formFromTemplate(template: RoutineTemplate): RoutineFormState {
  const { mode, customDays } = readRecurrence(template.recurrenceRule);
  const from = template.visibleFromTime;
  const until = template.visibleUntilTime;
  return {
    title: template.title,
    description: template.description ?? "",
    assigneeIds: [...template.assigneeIds],
    recurrenceMode: mode,
    customDays,
    keptRule: template.recurrenceRule,
    timeMode: from !== null && until !== null ? "window" : from !== null ? "from" : "always",
    visibleFromTime: from ?? "07:00",
    visibleUntilTime: until ?? "08:00",
    verificationRequired: template.verificationRequired,
    active: template.active,
    steps: [...template.steps]
      .sort((a, b) => a.position - b.position)
      .map((s) => ({ title: s.title, required: s.required })),
  };
}

/** The copy source of the router's state: any non-null object, read as a template. */
export function readRoutineCopy(state: unknown): RoutineFormState | null {
  if (typeof state !== "object" || state === null) return null;
  const routine = (state as { routine?: unknown }).routine;
  if (typeof routine !== "object" || routine === null) return null;
  const t = routine as Partial<RoutineTemplate>;
  const form = formFromTemplate({
    id: "",
    familyId: "",
    createdBy: "",
    createdAt: "",
    updatedAt: "",
    title: typeof t.title === "string" ? t.title : "",
    description: typeof t.description === "string" ? t.description : null,
    assigneeIds: Array.isArray(t.assigneeIds) ? t.assigneeIds.filter((x) => typeof x === "string") : [],
    recurrenceRule: typeof t.recurrenceRule === "string" ? t.recurrenceRule : null,
    verificationRequired: t.verificationRequired === true,
    visibleFromTime: typeof t.visibleFromTime === "string" ? t.visibleFromTime : null,
    visibleUntilTime: typeof t.visibleUntilTime === "string" ? t.visibleUntilTime : null,
    active: t.active !== false,
    steps: Array.isArray(t.steps) ? t.steps.filter((s) => typeof s?.title === "string") : [],
  });
  return { ...form, title: `${form.title} Kopie` };
}

/** The first failing rule's message, or null. */
export function checkRoutineForm(form: RoutineFormState): string | null {
  const missing = checkTitleAndPeople(form);
  if (missing) return missing;
  if (form.steps.length === 0) return "Mindestens ein Schritt fehlt";
  if (form.steps.some((s) => s.title.trim() === "")) return "Leere Schritte ausfüllen oder entfernen";
  if (form.recurrenceMode === "custom" && form.customDays.length === 0) return "Mindestens einen Wochentag wählen";
  if (form.timeMode === "window" && form.visibleFromTime > form.visibleUntilTime)
    return "Endzeit muss nach Startzeit liegen";
  return null;
}

export interface RoutineBody {
  title: string;
  description: string | null;
  assigneeIds: string[];
  recurrenceRule: string | null;
  verificationRequired: boolean;
  visibleFromTime: string | null;
  visibleUntilTime: string | null;
  active: boolean;
  steps: RoutineStepForm[];
}

export function routineBody(form: RoutineFormState): RoutineBody {
  const description = form.description.trim();
  return {
    title: form.title.trim(),
    description: description === "" ? null : description,
    assigneeIds: [...form.assigneeIds],
    recurrenceRule: writeRecurrence(form.recurrenceMode, form.customDays, form.keptRule),
    verificationRequired: form.verificationRequired,
    visibleFromTime: form.timeMode === "always" ? null : form.visibleFromTime,
    visibleUntilTime: form.timeMode === "window" ? form.visibleUntilTime : null,
    active: form.active,
    steps: form.steps.map((s) => ({ title: s.title.trim(), required: s.required })),
  };
}

/** Swaps step `index` with its neighbour `by` (-1 up, +1 down); nothing at the ends. */
export function moveStep<T>(steps: readonly T[], index: number, by: -1 | 1): T[] {
  const other = index + by;
  if (index < 0 || index >= steps.length || other < 0 || other >= steps.length) return [...steps];
  const next = [...steps];
  [next[index], next[other]] = [next[other]!, next[index]!];
  return next;
}

/** Templates for the list: filtered by person, by title then first assignee's name. */
export function arrangeTemplates(
  templates: readonly RoutineTemplate[],
  users: readonly User[],
  personId: string,
): RoutineTemplate[] {
  const first = (t: RoutineTemplate) => nameOf(users, t.assigneeIds[0]);
  return templates
    .filter((t) => !personId || t.assigneeIds.includes(personId))
    .sort((a, b) => a.title.localeCompare(b.title, "de-DE") || first(a).localeCompare(first(b), "de-DE"));
}

/** The list's time chip. */
export function timeChip(t: Pick<RoutineTemplate, "visibleFromTime" | "visibleUntilTime">): string {
  if (t.visibleFromTime && t.visibleUntilTime) return `${t.visibleFromTime} bis ${t.visibleUntilTime}`;
  if (t.visibleFromTime) return `Ab ${t.visibleFromTime}`;
  return "Immer sichtbar";
}
