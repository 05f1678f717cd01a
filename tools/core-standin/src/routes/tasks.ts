// Tasks: today's list, creating, completing, taking back, grabbing, confirming with stars and
// deleting, with the rights each step needs.
import { randomUUID } from "node:crypto";

import {
  isLocalDateText,
  listEnvelope,
  singleEnvelope,
  Task,
  TaskCreateInput,
  TaskStatus,
  type TasksTodayRenderData,
  TaskUpdateInput,
  TaskVerifyInput,
} from "@pellora/contracts";

import { ApiFailure, parseBody, type Route } from "../router";
import { familyToday } from "../seed";
import type { ApiState, Session } from "../state";
import { allowOnly, announce, holds, memberOf, sessionOf } from "./members";

function taskOf(state: ApiState, id: string): Task {
  const task = state.data.tasks.find((t) => t.id === id);
  if (!task) throw new ApiFailure(404, "NOT_FOUND", "Diese Aufgabe gibt es nicht.");
  return task;
}

const conflict = (message: string) => new ApiFailure(409, "CONFLICT", message);
const isParent = (session: Session) => session.scope === "PARENT";
const waiting = (task: Task) => task.status === "COMPLETED" && task.verificationRequired;

/** The family-clock day (YYYY-MM-DD) a task belongs to: its due day, else its start, else its creation. */
function taskDay(state: ApiState, task: Task): string {
  return familyToday(state.data.family.timezone, new Date(task.dueAt ?? task.startsAt ?? task.createdAt));
}

const concerns = (task: Task, userId: string) =>
  task.assigneeId === userId || (task.assigneeId === null && task.assigneeIds.includes(userId));

/** Whether `task` is shown at `at`: a task with a start time is hidden until then. */
const visibleAt = (task: Task, at: number) => task.startsAt === null || Date.parse(task.startsAt) <= at;

/**
 * Content of a "today's tasks" widget of the family board, or of one person's board, at `now` (the
 * stand-in's clock): the family's day's tasks that are visible by then.
 */
export function tasksTodayRenderData(
  state: ApiState,
  userId: string | null,
  now = new Date(state.now()),
): TasksTodayRenderData {
  const today = familyToday(state.data.family.timezone, now);
  const tasks = state.data.tasks.filter(
    (t) =>
      t.status !== "CANCELLED" &&
      taskDay(state, t) === today &&
      visibleAt(t, now.getTime()) &&
      (userId === null || concerns(t, userId)),
  );
  const completed = tasks.filter((t) => t.status === "COMPLETED" || t.status === "VERIFIED").length;
  return { tasks, progress: { completed, total: tasks.length }, generatedAt: now.toISOString() };
}

/** Stores a changed task and announces it. */
function changed(state: ApiState, session: Session | null, task: Task, name: string, fields: Partial<Task>) {
  Object.assign(task, fields, { updatedAt: new Date().toISOString() });
  announce(state, name, session, { taskId: task.id, status: task.status });
  return { data: task };
}

/**
 * The checks of completing a task or taking a completion back: a session with the right, a task
 * in the state `ready` accepts, and the task is the person's own (a parent may act for anyone).
 */
function completionStep(state: ApiState, session: Session | null, id: string, ready: (task: Task) => void) {
  const user = sessionOf(session);
  allowOnly(holds(state, user, "task.complete"), "Dir fehlt das Recht, Aufgaben zu erledigen.");
  const task = taskOf(state, id);
  ready(task);
  allowOnly(task.assigneeId === user.userId || isParent(user), "Das ist nicht deine Aufgabe.");
  return { user, task };
}

function award(state: ApiState, task: Task, stars: number): void {
  if (task.assigneeId === null || stars <= 0) return;
  const member = state.data.members.find((m) => m.user.id === task.assigneeId);
  if (member) member.starTotal += stars;
}

export const taskRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/tasks$/,
    token: "none",
    schema: listEnvelope(Task),
    handle: ({ query, state }) => {
      const status = query.get("status");
      if (status !== null && !TaskStatus.safeParse(status).success) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Diesen Aufgabenstatus gibt es nicht.");
      }
      const date = query.get("date");
      if (date !== null && !isLocalDateText(date)) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Ungültiges Datum (JJJJ-MM-TT erwartet).");
      }
      const assigneeId = query.get("assigneeId");
      const shownAt = query.get("visibleAt");
      const visible = shownAt === null ? Number.POSITIVE_INFINITY : Date.parse(shownAt);
      const data = state.data.tasks.filter(
        (t) =>
          (status === null ? t.status !== "CANCELLED" : t.status === status) &&
          (date === null || taskDay(state, t) === date) &&
          (assigneeId === null || concerns(t, assigneeId)) &&
          visibleAt(t, visible),
      );
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/tasks\/([^/]+)$/,
    token: "none",
    schema: singleEnvelope(Task),
    handle: ({ params, state }) => ({ data: taskOf(state, params[0]!) }),
  },
  {
    method: "POST",
    pattern: /^\/tasks$/,
    token: "optional",
    schema: singleEnvelope(Task),
    handle: ({ body, session, state }) => {
      const user = sessionOf(session);
      const input = parseBody(TaskCreateInput, body);
      const candidates = input.assigneeIds ?? (input.assigneeId ? [input.assigneeId] : []);
      const assigneeId = input.assigneeId ?? (candidates.length === 1 ? candidates[0]! : null);
      for (const id of new Set([...candidates, ...(assigneeId ? [assigneeId] : [])])) memberOf(state, id);
      const onlySelf = assigneeId === user.userId && candidates.every((id) => id === user.userId);
      const byRight = isParent(user) || holds(state, user, "task.create");
      allowOnly(byRight || (onlySelf && holds(state, user, "task.createSelf")));
      // Stars a person promises herself count only once a parent has confirmed the task.
      const stars = input.stars ?? 0;
      const verificationRequired = input.verificationRequired || (!byRight && stars > 0);
      const now = new Date().toISOString();
      const task: Task = {
        id: `task-${randomUUID()}`,
        templateId: null,
        familyId: state.data.family.id,
        titleSnapshot: input.title,
        descriptionSnapshot: input.description ?? null,
        assigneeId,
        assigneeIds: candidates,
        dueAt: input.dueAt ?? null,
        startsAt: input.startsAt ?? null,
        status: "OPEN",
        verificationRequired,
        stars,
        completedBy: null,
        verifiedBy: null,
        completedAt: null,
        verifiedAt: null,
        createdAt: now,
        updatedAt: now,
        createdBy: user.userId,
      };
      state.data.tasks.push(task);
      announce(state, "task.created", user, { taskId: task.id });
      return { data: task };
    },
  },
  {
    method: "POST",
    pattern: /^\/tasks\/([^/]+)\/complete$/,
    token: "optional",
    schema: singleEnvelope(Task),
    handle: ({ params, session, state }) => {
      const { user, task } = completionStep(state, session, params[0]!, (t) => {
        if (t.status !== "OPEN") throw conflict("Diese Aufgabe ist schon erledigt.");
        if (t.assigneeId === null) throw conflict("Diese Aufgabe muss erst jemand übernehmen.");
      });
      if (!task.verificationRequired) award(state, task, task.stars);
      return changed(state, user, task, "task.completed", {
        status: "COMPLETED",
        completedBy: user.userId,
        completedAt: new Date().toISOString(),
      });
    },
  },
  {
    method: "DELETE",
    pattern: /^\/tasks\/([^/]+)\/complete$/,
    token: "optional",
    schema: singleEnvelope(Task),
    handle: ({ params, session, state }) => {
      const { user, task } = completionStep(state, session, params[0]!, (t) => {
        if (!waiting(t)) throw conflict("Diese Aufgabe kann nicht mehr zurückgesetzt werden.");
      });
      return changed(state, user, task, "task.updated", { status: "OPEN", completedBy: null, completedAt: null });
    },
  },
  {
    method: "POST",
    pattern: /^\/tasks\/([^/]+)\/claim$/,
    token: "optional",
    schema: singleEnvelope(Task),
    handle: ({ params, session, state }) => {
      const user = sessionOf(session);
      allowOnly(holds(state, user, "task.claim"), "Dir fehlt das Recht, Aufgaben zu übernehmen.");
      const task = taskOf(state, params[0]!);
      if (task.status !== "OPEN" || task.assigneeId !== null)
        throw conflict("Diese Aufgabe hat schon jemand geschnappt.");
      allowOnly(
        task.assigneeIds.length === 0 || task.assigneeIds.includes(user.userId),
        "Diese Aufgabe ist nicht für dich.",
      );
      return changed(state, user, task, "task.updated", { assigneeId: user.userId });
    },
  },
  {
    method: "POST",
    pattern: /^\/tasks\/([^/]+)\/verify$/,
    token: "optional",
    schema: singleEnvelope(Task),
    handle: ({ params, body, session, state }) => {
      const user = sessionOf(session);
      const input = parseBody(TaskVerifyInput, body ?? {});
      const task = taskOf(state, params[0]!);
      const asParent = isParent(user) || holds(state, user, "task.verify");
      // One's own task is one the person made for herself; a task a parent gave her waits for a parent.
      const ownCreated =
        task.templateId === null &&
        task.assigneeId === user.userId &&
        task.createdBy === user.userId &&
        holds(state, user, "task.verifyOwnCreated");
      allowOnly(asParent || (ownCreated && input.stars === undefined), "Nur Eltern können Aufgaben bestätigen.");
      if (!waiting(task)) throw conflict("Diese Aufgabe wartet nicht auf eine Bestätigung.");
      const stars = asParent ? (input.stars ?? task.stars) : 0;
      award(state, task, stars);
      return changed(state, user, task, "task.verified", {
        status: "VERIFIED",
        stars,
        verifiedBy: user.userId,
        verifiedAt: new Date().toISOString(),
      });
    },
  },
  {
    method: "PATCH",
    pattern: /^\/tasks\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(Task),
    handle: ({ params, body, session, state }) => {
      const user = sessionOf(session);
      allowOnly(isParent(user) || holds(state, user, "admin.task"));
      const task = taskOf(state, params[0]!);
      const input = parseBody(TaskUpdateInput, body);
      for (const id of [...(input.assigneeIds ?? []), ...(input.assigneeId ? [input.assigneeId] : [])])
        memberOf(state, id);
      const fields: Partial<Task> = {};
      if (input.title !== undefined) fields.titleSnapshot = input.title;
      if (input.description !== undefined) fields.descriptionSnapshot = input.description;
      if (input.assigneeId !== undefined) fields.assigneeId = input.assigneeId;
      if (input.assigneeIds !== undefined) {
        fields.assigneeIds = input.assigneeIds;
        // A new list of people decides who holds the task unless the body names that person:
        // the only one, else whoever grabbed it while still on the list.
        const holder = input.assigneeId ?? task.assigneeId;
        if (input.assigneeId === undefined && (holder === null || !input.assigneeIds.includes(holder)))
          fields.assigneeId = input.assigneeIds.length === 1 ? input.assigneeIds[0]! : null;
      }
      if (input.dueAt !== undefined) fields.dueAt = input.dueAt;
      if (input.startsAt !== undefined) fields.startsAt = input.startsAt;
      if (input.verificationRequired !== undefined) fields.verificationRequired = input.verificationRequired;
      if (input.stars !== undefined) fields.stars = input.stars;
      return changed(state, user, task, "task.updated", fields);
    },
  },
  {
    method: "DELETE",
    pattern: /^\/tasks\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(Task),
    handle: ({ params, session, state }) => {
      const user = sessionOf(session);
      allowOnly(isParent(user) || holds(state, user, "admin.task"), "Nur Eltern können Aufgaben löschen.");
      const task = taskOf(state, params[0]!);
      state.data.tasks = state.data.tasks.filter((t) => t !== task);
      announce(state, "task.updated", user, { taskId: task.id, deleted: true });
      return { data: task };
    },
  },
];
