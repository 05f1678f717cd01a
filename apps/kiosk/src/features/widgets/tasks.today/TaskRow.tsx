// One task of today's list: its one-tap action (tick off, take back, take over), title, due
// time and state, its stars, and the confirmation and deletion for those allowed.
import type { Task } from "@pellora/contracts";
import { Circle, CircleCheck, Star, UserCheck } from "lucide-react";

import { Button, mergeClasses } from "../../../ui";
import { formatTaskDue, taskRowRules, type TaskWidgetActions } from "./taskRules";

const LOCKED_HINT = "Erledigen und Zurücknehmen ohne Recht „task.complete“ gesperrt";

export function ParentLabel({ testId }: { testId: string }) {
  return (
    <span data-testid={testId} className="rounded-full bg-violet-100 px-2 py-0.5 text-xs font-bold text-violet-800">
      Elternaufgabe
    </span>
  );
}

export interface TaskRowProps {
  task: Task;
  actions: TaskWidgetActions;
  onConfirm: () => void;
  onDelete: () => void;
}

export function TaskRow({ task, actions, onConfirm, onDelete }: TaskRowProps) {
  const rules = taskRowRules(task, actions);
  const open = task.status === "OPEN";
  const assigned = task.assigneeId !== null;
  const label = rules.waiting
    ? "Aufgabe erledigt zurücksetzen"
    : open && assigned
      ? "Aufgabe erledigt markieren"
      : open
        ? "Aufgabe übernehmen"
        : "Aufgabe abgeschlossen";
  const act = () => {
    if (rules.locked) return;
    if (rules.waiting) actions.onReopenTaskCompletion(task.id);
    else if (assigned) actions.onCompleteTask(task.id);
    else actions.onClaimTask(task.id);
  };
  const done = !open;
  return (
    <li
      data-testid={`task-row-${task.id}`}
      data-state={task.status}
      className={mergeClasses(
        "flex items-center gap-3 rounded-2xl border p-2 pr-3",
        done ? "border-emerald-100 bg-emerald-50/50" : "border-slate-200 bg-white",
      )}
    >
      <button
        type="button"
        data-testid={`task-action-${task.id}`}
        data-state={task.status}
        aria-label={label}
        title={rules.locked ? LOCKED_HINT : undefined}
        disabled={rules.actionDisabled}
        onClick={act}
        className={mergeClasses(
          "widget-action flex h-12 w-12 shrink-0 cursor-pointer items-center justify-center rounded-full transition touch-manipulation active:scale-95 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:opacity-60",
        )}
      >
        {open && assigned ? (
          <Circle aria-hidden="true" className="h-9 w-9 text-slate-400" strokeWidth={2} />
        ) : open ? (
          <UserCheck aria-hidden="true" className="h-8 w-8 text-sky-600" strokeWidth={2} />
        ) : (
          <CircleCheck aria-hidden="true" className="h-9 w-9 fill-emerald-500 text-white" strokeWidth={2} />
        )}
      </button>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-2">
          <span
            className={mergeClasses(
              "text-base font-semibold break-words",
              done ? "text-slate-500 line-through decoration-slate-300" : "text-slate-900",
            )}
          >
            {task.titleSnapshot}
          </span>
          {task.templateId !== null && <ParentLabel testId={`task-parent-label-${task.id}`} />}
        </div>
        {task.dueAt && <p className="text-sm text-slate-500">Bis {formatTaskDue(task.dueAt)}</p>}
        {rules.waiting ? (
          <p
            data-testid={`task-status-${task.id}`}
            data-state="waiting-verification"
            className="text-sm font-semibold text-amber-700"
          >
            Wartet auf Bestätigung
          </p>
        ) : task.status === "VERIFIED" ? (
          <p
            data-testid={`task-status-${task.id}`}
            data-state="verified"
            className="text-sm font-semibold text-emerald-700"
          >
            Bestätigt
          </p>
        ) : open && assigned ? (
          <p className="text-sm text-slate-500">Erledigt markieren</p>
        ) : null}
      </div>
      {task.verificationRequired && task.stars > 0 && (
        <span
          data-testid={`task-stars-${task.id}`}
          aria-label={`${task.stars} Sterne`}
          className="flex shrink-0 items-center gap-1 rounded-full bg-amber-100 px-2.5 py-1 text-sm font-bold text-amber-800"
        >
          <Star aria-hidden="true" className="h-4 w-4 fill-amber-400 text-amber-500" />
          {task.stars}
        </span>
      )}
      {rules.showConfirm && (
        <Button
          type="button"
          data-testid={actions.canVerifyTasks ? `task-verify-inline-${task.id}` : `task-verify-${task.id}`}
          className="widget-action min-h-11 shrink-0 bg-emerald-600 px-4 py-2 hover:bg-emerald-700 disabled:hover:bg-emerald-600"
          disabled={actions.taskVerifyPending}
          onClick={onConfirm}
        >
          Bestätigen
        </Button>
      )}
      {rules.showDelete && (
        <Button
          type="button"
          variant="ghost"
          data-testid={`task-delete-${task.id}`}
          className="widget-action min-h-11 shrink-0 px-3 py-2 text-red-700 hover:bg-red-50"
          disabled={actions.deleteTaskPending}
          onClick={onDelete}
        >
          Löschen
        </Button>
      )}
    </li>
  );
}
