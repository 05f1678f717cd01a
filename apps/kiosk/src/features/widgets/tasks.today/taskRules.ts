// What the tasks widget shows and allows for each task, from the task and the board's rights.
import type { Profile, Task } from "@pellora/contracts";

import { zonedFormat } from "../../../lib/zonedTime";

/** The parts of the board's actions the tasks widget reads; outside a board each has a default. */
export interface TaskWidgetActions {
  canVerifyTasks: boolean;
  canVerifyOwnCreatedTasks: boolean;
  canDeleteTasks: boolean;
  canCreateSelfTasks: boolean;
  canCompleteTasks: boolean;
  taskCompletePending: boolean;
  taskReopenPending: boolean;
  taskVerifyPending: boolean;
  taskClaimPending: boolean;
  createSelfTaskPending: boolean;
  deleteTaskPending: boolean;
  sessionToken: string | null;
  sessionUserId: string | null;
  onCompleteTask: (taskId: string) => unknown;
  onReopenTaskCompletion: (taskId: string) => unknown;
  onClaimTask: (taskId: string) => unknown;
  onCreateSelfTask: (title: string) => unknown;
  onVerifyParentTask: (taskId: string, stars?: number) => unknown;
  onVerifyOwnCreatedTask: (taskId: string) => unknown;
  onDeleteTask: (taskId: string) => unknown;
  onRequireActionAuth: () => Promise<boolean> | boolean;
  onRequestParentAuth: () => Promise<boolean> | boolean;
}

const nothing = () => undefined;

/** The actions as the widget uses them: a board's own, or the defaults outside a board. */
export function resolveTaskActions(actions: Partial<TaskWidgetActions> | null): TaskWidgetActions {
  const canVerifyTasks = actions?.canVerifyTasks ?? false;
  return {
    canVerifyTasks,
    canVerifyOwnCreatedTasks: actions?.canVerifyOwnCreatedTasks ?? false,
    canDeleteTasks: actions?.canDeleteTasks ?? canVerifyTasks,
    canCreateSelfTasks: actions?.canCreateSelfTasks ?? false,
    canCompleteTasks: actions?.canCompleteTasks ?? true,
    taskCompletePending: actions?.taskCompletePending ?? false,
    taskReopenPending: actions?.taskReopenPending ?? false,
    taskVerifyPending: actions?.taskVerifyPending ?? false,
    taskClaimPending: actions?.taskClaimPending ?? false,
    createSelfTaskPending: actions?.createSelfTaskPending ?? false,
    deleteTaskPending: actions?.deleteTaskPending ?? false,
    sessionToken: actions?.sessionToken ?? null,
    sessionUserId: actions?.sessionUserId ?? null,
    onCompleteTask: actions?.onCompleteTask ?? nothing,
    onReopenTaskCompletion: actions?.onReopenTaskCompletion ?? nothing,
    onClaimTask: actions?.onClaimTask ?? nothing,
    onCreateSelfTask: actions?.onCreateSelfTask ?? nothing,
    onVerifyParentTask: actions?.onVerifyParentTask ?? nothing,
    onVerifyOwnCreatedTask: actions?.onVerifyOwnCreatedTask ?? nothing,
    onDeleteTask: actions?.onDeleteTask ?? nothing,
    onRequireActionAuth: actions?.onRequireActionAuth ?? (() => false),
    onRequestParentAuth: actions?.onRequestParentAuth ?? (() => false),
  };
}

/** Claimable tasks (open, nobody's yet, several candidates) apart from the rest; cancelled ones dropped. */
export function splitTodayTasks(tasks: readonly Task[]): { main: Task[]; claimable: Task[] } {
  const main: Task[] = [];
  const claimable: Task[] = [];
  for (const task of tasks) {
    if (task.status === "CANCELLED") continue;
    if (task.status === "OPEN" && task.assigneeId === null && task.assigneeIds.length > 1) claimable.push(task);
    else main.push(task);
  }
  return { main, claimable };
}

export interface TaskRowRules {
  waiting: boolean;
  locked: boolean;
  actionDisabled: boolean;
  ownCreated: boolean;
  showConfirm: boolean;
  ownPath: boolean;
  showDelete: boolean;
}

export function taskRowRules(task: Task, a: TaskWidgetActions): TaskRowRules {
  const waiting = task.status === "COMPLETED" && task.verificationRequired;
  const locked = !a.canCompleteTasks && (waiting || (task.status === "OPEN" && task.assigneeId !== null));
  const actionDisabled =
    (!waiting && task.status !== "OPEN") ||
    locked ||
    a.taskCompletePending ||
    a.taskReopenPending ||
    a.taskClaimPending;
  // One's own task: made by the person and for the person, without a template. A task a parent
  // made for the child is not, though it has no template and is the child's: a parent confirms it.
  const ownCreated =
    a.canVerifyOwnCreatedTasks &&
    task.templateId === null &&
    a.sessionUserId !== null &&
    task.assigneeId === a.sessionUserId &&
    task.createdBy === a.sessionUserId;
  return {
    waiting,
    locked,
    actionDisabled,
    ownCreated,
    showConfirm: (a.canVerifyTasks || ownCreated) && waiting,
    ownPath: ownCreated && !a.canVerifyTasks,
    showDelete: a.canVerifyTasks && a.canDeleteTasks,
  };
}

/** The display names of people by id: "Unbekannt" for a stranger, "Niemand" for nobody. */
export function namesOf(ids: readonly string[], profiles: readonly Pick<Profile, "id" | "displayName">[]): string {
  if (ids.length === 0) return "Niemand";
  return ids.map((id) => profiles.find((p) => p.id === id)?.displayName ?? "Unbekannt").join(", ");
}

const dueFormat = zonedFormat({
  weekday: "short",
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});

/** A task's due time as the task lists show it ("Mo., 02.03., 18:00"). */
export function formatTaskDue(dueAt: string): string {
  return dueFormat.format(new Date(dueAt));
}
