// Routines: the routines of a day made from the templates, ticking steps off with the rule that
// completes a routine, and a parent's confirmation; the widgets' contents that list them.
import { TZDate } from "@date-fns/tz";
import {
  isLocalDateText,
  listEnvelope,
  type ParentVerificationsRenderData,
  RoutineInstance,
  type RoutinesTodayRenderData,
  RoutineVerifyInput,
  RRULE_DAY_CODES,
  singleEnvelope,
} from "@pellora/contracts";

import { dateFormat } from "../dateFormats";
import { ApiFailure, parseBody, type Route } from "../router";
import { familyToday } from "../seed";
import type { ApiState, Session } from "../state";
import { allowOnly, announce, holds, memberOf, sessionOf } from "./members";

const conflict = (message: string) => new ApiFailure(409, "CONFLICT", message);
const finished = (r: RoutineInstance) => r.status === "COMPLETED" || r.status === "VERIFIED";

/** The family clock's time of day "HH:MM" at `now`. */
function familyTime(state: ApiState, now: Date): string {
  return dateFormat("en-GB", {
    timeZone: state.data.family.timezone,
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).format(now);
}

/** Monday = 1 ... Sunday = 7 of a YYYY-MM-DD day. */
function weekday(day: string): number {
  const [y, m, d] = day.split("-").map(Number) as [number, number, number];
  return ((new Date(Date.UTC(y, m - 1, d)).getUTCDay() + 6) % 7) + 1;
}

/** Whether the routine is shown yet, and whether it is late: always computed afresh. */
function visibility(state: ApiState, routine: RoutineInstance, now: Date): RoutineInstance["visibilityState"] {
  const today = familyToday(state.data.family.timezone, now);
  const day = familyToday(state.data.family.timezone, new Date(routine.scheduledFor));
  if (day > today) return "hidden";
  if (day < today) return finished(routine) ? "active" : "overdue";
  const time = familyTime(state, now);
  if (routine.visibleFromTime !== null && time < routine.visibleFromTime) return "hidden";
  if (!finished(routine) && routine.visibleUntilTime !== null && time >= routine.visibleUntilTime) return "overdue";
  return "active";
}

/**
 * Whether a template's rule lets it run on `isoWeekday` (1 = Monday): no rule or a daily one runs
 * every day, a weekly one on its BYDAY days (every day without them); other rules are not made here.
 */
export function runsOn(rule: string | null, isoWeekday: number): boolean {
  if (rule === null) return true;
  const parts = new Map(
    rule
      .replace(/^RRULE:/i, "")
      .split(";")
      .map((part) => part.split("=") as [string, string]),
  );
  const freq = parts.get("FREQ")?.toUpperCase();
  if (freq === "DAILY") return true;
  if (freq !== "WEEKLY") return false;
  const days = parts.get("BYDAY");
  return (
    days === undefined ||
    days
      .toUpperCase()
      .split(",")
      .includes(RRULE_DAY_CODES[isoWeekday - 1]!)
  );
}

/** Makes the routines of `day` from the active templates that run on it, once per template and day. */
export function ensureRoutinesFor(state: ApiState, day: string): void {
  const zone = state.data.family.timezone;
  const [y, m, d] = day.split("-").map(Number) as [number, number, number];
  const scheduledFor = new TZDate(y, m - 1, d, 0, 0, zone).toISOString();
  const stamp = new Date(state.now()).toISOString();
  const made: string[] = [];
  for (const template of state.data.routineTemplates) {
    if (!template.active || !runsOn(template.recurrenceRule, weekday(day))) continue;
    for (const assigneeId of template.assigneeIds) {
      // One person's routine keeps the plain id; a shared template makes one per person.
      const id =
        template.assigneeIds.length === 1
          ? `routine-${template.id}-${day}`
          : `routine-${template.id}-${assigneeId}-${day}`;
      if (state.data.routines.some((r) => r.id === id)) continue;
      if (!state.data.members.some((mb) => mb.user.id === assigneeId && mb.user.active)) continue;
      state.data.routines.push({
        id,
        routineTemplateId: template.id,
        familyId: template.familyId,
        assigneeId,
        titleSnapshot: template.title,
        scheduledFor,
        status: "OPEN",
        verificationRequired: template.verificationRequired,
        visibleFromTime: template.visibleFromTime,
        visibleUntilTime: template.visibleUntilTime,
        startedAt: null,
        completedAt: null,
        verifiedAt: null,
        completedBy: null,
        verifiedBy: null,
        visibilityState: "active",
        createdAt: stamp,
        updatedAt: stamp,
        steps: template.steps.map((step, i) => ({
          id: `${id}-s${i + 1}`,
          routineInstanceId: id,
          stepTemplateId: step.id,
          titleSnapshot: step.title,
          position: i + 1,
          required: step.required,
          completed: false,
          completedAt: null,
        })),
      });
      made.push(id);
    }
  }
  if (made.length > 0) state.uiEvents.publish("routine.instance.created", { date: day, routineIds: made });
}

/** The routines of `day` (today unless given), made first when needed, with their visibility now. */
export function routinesOfDay(state: ApiState, day?: string, now = new Date(state.now())): RoutineInstance[] {
  const date = day ?? familyToday(state.data.family.timezone, now);
  ensureRoutinesFor(state, date);
  return state.data.routines
    .filter((r) => familyToday(state.data.family.timezone, new Date(r.scheduledFor)) === date)
    .map((r) => Object.assign(r, { visibilityState: visibility(state, r, now) }));
}

/** Content of a "today's routines" widget of the family board, or of one person's board. */
export function routinesTodayRenderData(state: ApiState, userId: string | null): RoutinesTodayRenderData {
  const now = new Date(state.now());
  const routines = routinesOfDay(state, undefined, now).filter(
    (r) => r.status !== "CANCELLED" && r.visibilityState !== "hidden" && (userId === null || r.assigneeId === userId),
  );
  const steps = routines.flatMap((r) => r.steps);
  return {
    routines,
    progress: { completed: steps.filter((s) => s.completed).length, total: steps.length },
    generatedAt: now.toISOString(),
  };
}

/** Content of the parents' widget: finished tasks and routines that wait for a confirmation. */
export function parentVerificationsRenderData(state: ApiState): ParentVerificationsRenderData {
  const now = new Date(state.now());
  routinesOfDay(state, undefined, now);
  return {
    tasks: state.data.tasks.filter((t) => t.status === "COMPLETED" && t.verificationRequired),
    routines: state.data.routines.filter((r) => r.status === "COMPLETED" && r.verificationRequired),
    generatedAt: now.toISOString(),
  };
}

function routineOf(state: ApiState, id: string): RoutineInstance {
  const routine = state.data.routines.find((r) => r.id === id);
  if (!routine) throw new ApiFailure(404, "NOT_FOUND", "Diese Routine gibt es nicht.");
  routine.visibilityState = visibility(state, routine, new Date(state.now()));
  return routine;
}

/** The checks of ticking a step or taking it back: a session, the person's own routine (a parent may act for anyone). */
function stepOf(state: ApiState, session: Session | null, routineId: string, stepId: string) {
  const user = sessionOf(session);
  const routine = routineOf(state, routineId);
  allowOnly(
    routine.assigneeId === user.userId || user.scope === "PARENT" || holds(state, user, "admin.routines"),
    "Das ist nicht deine Routine.",
  );
  if (routine.status === "CANCELLED") throw conflict("Diese Routine ist abgesagt.");
  if (routine.status === "VERIFIED") throw conflict("Diese Routine ist schon bestätigt.");
  const step = routine.steps.find((s) => s.id === stepId);
  if (!step) throw new ApiFailure(404, "NOT_FOUND", "Diesen Schritt gibt es in dieser Routine nicht.");
  return { user, routine, step };
}

/**
 * The completion rule: a routine is complete when all of its required steps are done (optional
 * steps never hold it back); it is in progress once any step is done, and open with none.
 */
export function applyCompletionRule(routine: RoutineInstance, userId: string, at: string): void {
  const required = routine.steps.filter((s) => s.required);
  const allDone = required.length > 0 ? required.every((s) => s.completed) : routine.steps.every((s) => s.completed);
  const anyDone = routine.steps.some((s) => s.completed);
  if (allDone && routine.steps.length > 0) {
    if (routine.status !== "COMPLETED") {
      routine.status = "COMPLETED";
      routine.completedAt = at;
      routine.completedBy = userId;
    }
  } else {
    routine.status = anyDone ? "IN_PROGRESS" : "OPEN";
    routine.completedAt = null;
    routine.completedBy = null;
  }
  if (anyDone && routine.startedAt === null) routine.startedAt = at;
  if (!anyDone) routine.startedAt = null;
}

const routineAnswer = singleEnvelope(RoutineInstance);

export const routineRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/routines$/,
    token: "none",
    schema: listEnvelope(RoutineInstance),
    handle: ({ query, state }) => {
      const date = query.get("date");
      if (date !== null && !isLocalDateText(date)) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Ungültiges Datum (JJJJ-MM-TT erwartet).");
      }
      const assigneeId = query.get("assigneeId");
      const data = routinesOfDay(state, date ?? undefined).filter(
        (r) => assigneeId === null || r.assigneeId === assigneeId,
      );
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/routines\/([^/]+)\/steps\/([^/]+)\/complete$/,
    token: "optional",
    schema: routineAnswer,
    handle: ({ params, session, state }) => {
      const { user, routine, step } = stepOf(state, session, params[0]!, params[1]!);
      if (step.completed) throw conflict("Dieser Schritt ist schon erledigt.");
      const at = new Date(state.now()).toISOString();
      const before = routine.status;
      step.completed = true;
      step.completedAt = at;
      applyCompletionRule(routine, user.userId, at);
      routine.updatedAt = at;
      routine.visibilityState = visibility(state, routine, new Date(state.now()));
      if (before === "OPEN") announce(state, "routine.started", user, { routineId: routine.id });
      announce(state, "routine.step.completed", user, { routineId: routine.id, stepId: step.id });
      if (routine.status === "COMPLETED" && before !== "COMPLETED") {
        announce(state, "routine.completed", user, { routineId: routine.id, status: routine.status });
      }
      return { data: routine };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/routines\/([^/]+)\/steps\/([^/]+)\/complete$/,
    token: "optional",
    schema: routineAnswer,
    handle: ({ params, session, state }) => {
      const { user, routine, step } = stepOf(state, session, params[0]!, params[1]!);
      if (!step.completed) throw conflict("Dieser Schritt ist noch nicht erledigt.");
      const at = new Date(state.now()).toISOString();
      step.completed = false;
      step.completedAt = null;
      applyCompletionRule(routine, user.userId, at);
      routine.updatedAt = at;
      routine.visibilityState = visibility(state, routine, new Date(state.now()));
      announce(state, "routine.step.reopened", user, { routineId: routine.id, stepId: step.id });
      return { data: routine };
    },
  },
  {
    method: "POST",
    pattern: /^\/routines\/([^/]+)\/verify$/,
    token: "optional",
    schema: routineAnswer,
    handle: ({ params, body, session, state }) => {
      const user = sessionOf(session);
      const input = parseBody(RoutineVerifyInput, body);
      allowOnly(
        user.scope === "PARENT" || holds(state, user, "task.verify") || holds(state, user, "admin.routines"),
        "Nur Eltern können Routinen bestätigen.",
      );
      // The confirming person is the session's own; a body naming somebody else is refused.
      allowOnly(input.userId === user.userId, "Bestätigen kann nur die angemeldete Person selbst.");
      memberOf(state, input.userId);
      const routine = routineOf(state, params[0]!);
      if (routine.status !== "COMPLETED" || !routine.verificationRequired) {
        throw conflict("Diese Routine wartet nicht auf eine Bestätigung.");
      }
      const at = new Date(state.now()).toISOString();
      Object.assign(routine, { status: "VERIFIED", verifiedAt: at, verifiedBy: user.userId, updatedAt: at });
      routine.visibilityState = visibility(state, routine, new Date(state.now()));
      announce(state, "routine.verified", user, { routineId: routine.id, status: routine.status });
      return { data: routine };
    },
  },
];
