// Rules of the parent task pages: which tasks the list shows and where, the form's values read
// from a task or a copy source, its checks, and the body it sends.
import type { Task } from "@pellora/contracts";

import { fromZonedInputValue, toZonedInputValue, zonedFormat } from "../../lib/zonedTime";
import { checkTitleAndPeople } from "../admin";
/** Tasks whose time lies further back than this are not listed. */
export const LIST_WINDOW_MS = 259_200_000;

export interface TaskFormState {
  title: string;
  description: string;
  assigneeIds: string[];
  /** Local "YYYY-MM-DDTHH:MM", or empty. */
  dueAt: string;
  startsAt: string;
  verificationRequired: boolean;
  stars: number;
}

export const NEW_TASK_FORM: TaskFormState = {
  title: "",
  description: "",
  assigneeIds: [],
  dueAt: "",
  startsAt: "",
  verificationRequired: true,
  stars: 0,
};

/** The family's clock's date and time as a date-and-time field holds it. */
export function toLocalDateTimeText(date: Date): string {
  return toZonedInputValue(date);
}

/** Today 23:59 on the family's clock. */
export function endOfTodayText(now: Date = new Date()): string {
  return `${toLocalDateTimeText(now).slice(0, 10)}T23:59`;
}

/** A field's date and time on the family's clock as an ISO 8601 UTC text; null when empty or not a time. */
export function localTextToIso(text: string): string | null {
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/.test(text)) return null;
  return fromZonedInputValue(text)?.toISOString() ?? null;
}

/** The copy source of the router's state, when it has the shape of a task. */
export function readCopySource(state: unknown): Task | null {
  if (typeof state !== "object" || state === null) return null;
  const copy = (state as { copyTask?: unknown }).copyTask;
  if (typeof copy !== "object" || copy === null) return null;
  const t = copy as Record<string, unknown>;
  const ok =
    typeof t.id === "string" &&
    typeof t.titleSnapshot === "string" &&
    Array.isArray(t.assigneeIds) &&
    t.assigneeIds.every((x) => typeof x === "string") &&
    typeof t.verificationRequired === "boolean" &&
    typeof t.stars === "number";
  return ok ? (copy as Task) : null;
}

/** The form for "Noch mal": the task's content, due today 23:59, no start. */
export function formFromCopy(task: Task, now: Date = new Date()): TaskFormState {
  return {
    title: task.titleSnapshot,
    description: task.descriptionSnapshot ?? "",
    assigneeIds: [...task.assigneeIds],
    dueAt: endOfTodayText(now),
    startsAt: "",
    verificationRequired: task.verificationRequired,
    stars: task.verificationRequired ? task.stars : 0,
  };
}

/** The form for editing `task`. */
export function formFromTask(task: Task): TaskFormState {
  const local = (iso: string | null) => (iso ? toLocalDateTimeText(new Date(iso)) : "");
  return {
    title: task.titleSnapshot,
    description: task.descriptionSnapshot ?? "",
    assigneeIds: [...task.assigneeIds],
    dueAt: local(task.dueAt),
    startsAt: local(task.startsAt),
    verificationRequired: task.verificationRequired,
    stars: task.stars,
  };
}

/** The first failing rule's message, or null. */
export function checkTaskForm(form: TaskFormState): string | null {
  const missing = checkTitleAndPeople(form);
  if (missing) return missing;
  if (form.verificationRequired && !(Number.isInteger(form.stars) && form.stars >= 0 && form.stars <= 3))
    return "Sterne müssen zwischen 0 und 3 liegen";
  return null;
}

export interface TaskBody {
  title: string;
  description: string | null;
  assigneeIds: string[];
  dueAt: string | null;
  startsAt: string | null;
  verificationRequired: boolean;
  stars: number;
}

export function taskBody(form: TaskFormState): TaskBody {
  const description = form.description.trim();
  return {
    title: form.title.trim(),
    description: description === "" ? null : description,
    assigneeIds: [...form.assigneeIds],
    dueAt: form.dueAt ? localTextToIso(form.dueAt) : null,
    startsAt: form.startsAt ? localTextToIso(form.startsAt) : null,
    verificationRequired: form.verificationRequired,
    stars: form.verificationRequired ? form.stars : 0,
  };
}

const sortTime = (t: Task) => Date.parse(t.dueAt ?? t.startsAt ?? t.updatedAt);

export interface TaskListFilter {
  personId: string;
  search: string;
}

/** The listed tasks split into active and past, each by time then title. */
export function arrangeTaskList(
  tasks: readonly Task[],
  { personId, search }: TaskListFilter,
  now: Date = new Date(),
): { active: Task[]; past: Task[] } {
  const needle = search.trim().toLocaleLowerCase("de-DE");
  const nowMs = now.getTime();
  const shown = tasks.filter((t) => {
    if (personId && !(t.assigneeId ? t.assigneeId === personId : t.assigneeIds.includes(personId))) return false;
    if (needle) {
      const text = `${t.titleSnapshot} ${t.descriptionSnapshot ?? ""}`.toLocaleLowerCase("de-DE");
      if (!text.includes(needle)) return false;
    }
    return sortTime(t) >= nowMs - LIST_WINDOW_MS;
  });
  const order = (a: Task, b: Task) =>
    sortTime(a) - sortTime(b) || a.titleSnapshot.localeCompare(b.titleSnapshot, "de-DE");
  const isActive = (t: Task) => t.status === "OPEN" && !(t.dueAt !== null && Date.parse(t.dueAt) < nowMs);
  return {
    active: shown.filter(isActive).sort(order),
    past: shown.filter((t) => !isActive(t)).sort(order),
  };
}

export const TASK_STATUS_LABEL: Record<string, string> = {
  OPEN: "Offen",
  COMPLETED: "Erledigt",
  VERIFIED: "Bestätigt",
};

/** The due and start times as the tasks widget shows them. */
export const taskTimeFormat = zonedFormat({
  weekday: "short",
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});
