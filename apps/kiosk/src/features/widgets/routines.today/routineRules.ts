// What the routines widget shows: its data when the core sent some it can read, the cards with
// the routines just finished held on screen, and the day's count of steps.
import type { RoutineInstance } from "@pellora/contracts";

export interface RoutinesTodayData {
  routines: RoutineInstance[];
  progress: { completed: number; total: number };
}

export const doneSteps = (routine: Pick<RoutineInstance, "steps">) => routine.steps.filter((s) => s.completed).length;

export interface RoutineCard {
  routine: RoutineInstance;
  held: boolean;
}

/**
 * The cards: the routines of the data, each shown from its held copy when one exists, then the
 * held routines the data no longer lists, in the order they were held.
 */
export function routineCards(
  routines: readonly RoutineInstance[],
  held: Readonly<Record<string, RoutineInstance>>,
): RoutineCard[] {
  const has = (id: string) => Object.prototype.hasOwnProperty.call(held, id);
  const listed = new Set(routines.map((r) => r.id));
  const cards = routines.map((r) => (has(r.id) ? { routine: held[r.id]!, held: true } : { routine: r, held: false }));
  for (const [id, routine] of Object.entries(held)) if (!listed.has(id)) cards.push({ routine, held: true });
  return cards;
}

/**
 * The header's count: the data's progress, plus for every held routine still in the data the
 * steps its held copy has done beyond the data's copy (never less).
 */
export function headerProgress(
  data: RoutinesTodayData,
  held: Readonly<Record<string, RoutineInstance>>,
): { completed: number; total: number } {
  let completed = data.progress.completed;
  for (const routine of data.routines) {
    const copy = Object.prototype.hasOwnProperty.call(held, routine.id) ? held[routine.id] : undefined;
    if (copy) completed += Math.max(0, doneSteps(copy) - doneSteps(routine));
  }
  return { completed, total: data.progress.total };
}

export type RoutineStatusLine = { text: string; state: "waiting-verification" | "verified" | "done" } | null;

/** The line under a routine's steps. */
export function routineStatusLine(
  routine: Pick<RoutineInstance, "status" | "verificationRequired">,
): RoutineStatusLine {
  if (routine.status === "VERIFIED") return { text: "Bestätigt", state: "verified" };
  if (routine.status === "COMPLETED") {
    return routine.verificationRequired
      ? { text: "Wartet auf Bestätigung", state: "waiting-verification" }
      : { text: "Erledigt", state: "done" };
  }
  return null;
}
