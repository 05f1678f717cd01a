// Today's tasks of a board: progress, one row per task with its one-tap action, the tasks
// anybody may grab, an own task of one's own and the parents' confirmation with stars.
import type { Profile, Task } from "@pellora/contracts";
import { Circle, CircleCheck, Plus, Star, UserCheck } from "lucide-react";
import { useId, useRef, useState } from "react";

import { Button, ConfirmDialog, mergeClasses, Modal } from "../../../ui";
import { TaskConfirmDialog } from "../../tasks/TaskConfirmDialog";
import {
  formatTaskDue,
  namesOf,
  readTasksToday,
  resolveTaskActions,
  splitTodayTasks,
  taskRowRules,
  type TaskWidgetActions,
} from "./taskRules";

export interface TasksTodayViewProps {
  renderData: unknown;
  actions: Partial<TaskWidgetActions> | null;
  profiles: readonly Pick<Profile, "id" | "displayName">[];
}

const LOCKED_HINT = "Erledigen und Zurücknehmen ohne Recht „task.complete“ gesperrt";

export function TasksTodayView({ renderData, actions: given, profiles }: TasksTodayViewProps) {
  const data = readTasksToday(renderData);
  const actions = resolveTaskActions(given);
  const inBoard = given !== null;
  const needsLogin = inBoard && !actions.sessionToken;
  const [ownOpen, setOwnOpen] = useState(false);
  const [confirming, setConfirming] = useState<Pick<Task, "id" | "titleSnapshot" | "templateId"> | null>(null);
  const [deleting, setDeleting] = useState<Pick<Task, "id" | "titleSnapshot"> | null>(null);

  if (!data) return <p className="p-2 text-base text-slate-500">Aufgaben werden geladen.</p>;
  const { main, claimable } = splitTodayTasks(data.tasks);
  const { completed, total } = data.progress;

  /** Runs `next` when no login is needed, or after the login asked for succeeded. */
  const afterLogin = async (ask: () => Promise<boolean> | boolean, next: () => void) => {
    if (needsLogin && (await ask()) !== true) return;
    next();
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-3">
        <span className="text-sm font-bold tracking-wide text-slate-500 uppercase">Heute</span>
        <div className="flex min-w-0 flex-1 items-center gap-3">
          <div className="h-2.5 min-w-16 flex-1 overflow-hidden rounded-full bg-slate-100" aria-hidden="true">
            <div
              className="h-full rounded-full bg-emerald-500 transition-[width]"
              style={{ width: `${total > 0 ? Math.min(100, (completed / total) * 100) : 0}%` }}
            />
          </div>
          <span
            data-testid="tasks-progress"
            className="text-base font-semibold whitespace-nowrap text-slate-700 tabular-nums"
          >
            {completed} / {total} erledigt
          </span>
        </div>
        {actions.canCreateSelfTasks && (
          <Button
            type="button"
            variant="secondary"
            data-testid="task-create-self-button"
            className="widget-action min-h-11 px-4 py-2"
            onClick={() => void afterLogin(actions.onRequireActionAuth, () => setOwnOpen(true))}
          >
            <Plus aria-hidden="true" className="h-5 w-5" />
            Eigene Aufgabe
          </Button>
        )}
      </div>

      {main.length > 0 && (
        <ul className="flex flex-col gap-2">
          {main.map((task) => (
            <TaskRow
              key={task.id}
              task={task}
              actions={actions}
              onConfirm={() =>
                void afterLogin(
                  rulesOwnPath(task, actions) ? actions.onRequireActionAuth : actions.onRequestParentAuth,
                  () => {
                    if (rulesOwnPath(task, actions)) actions.onVerifyOwnCreatedTask(task.id);
                    else setConfirming({ id: task.id, titleSnapshot: task.titleSnapshot, templateId: task.templateId });
                  },
                )
              }
              onDelete={() => void afterLogin(actions.onRequestParentAuth, () => setDeleting(task))}
            />
          ))}
        </ul>
      )}

      {claimable.length > 0 && (
        <section
          data-testid="claimable-tasks-section"
          className="rounded-2xl border-2 border-dashed border-sky-200 bg-sky-50/60 p-3"
        >
          <h3 className="text-lg font-bold text-slate-900">Zum Schnappen</h3>
          <p className="text-sm text-slate-600">Diese Aufgaben bekommt, wer sie als erster schnappt.</p>
          <ul className="mt-2 flex flex-col gap-2">
            {claimable.map((task) => (
              <li
                key={task.id}
                data-testid={`claimable-task-${task.id}`}
                className="flex items-center gap-3 rounded-xl border border-sky-100 bg-white p-3"
              >
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="text-base font-semibold break-words text-slate-900">{task.titleSnapshot}</span>
                    <span className="rounded-full bg-sky-100 px-2 py-0.5 text-xs font-bold text-sky-800">
                      Wer zuerst klickt
                    </span>
                    {task.templateId !== null && <ParentLabel testId={`claimable-task-parent-label-${task.id}`} />}
                  </div>
                  <p className="text-sm text-slate-600">Für {namesOf(task.assigneeIds, profiles)}</p>
                </div>
                <Button
                  type="button"
                  data-testid={`claimable-task-claim-${task.id}`}
                  className="widget-action min-h-12 bg-sky-600 px-4 py-2 hover:bg-sky-700 disabled:hover:bg-sky-600"
                  disabled={actions.taskClaimPending}
                  onClick={() => actions.onClaimTask(task.id)}
                >
                  <UserCheck aria-hidden="true" className="h-5 w-5" />
                  Schnappen
                </Button>
              </li>
            ))}
          </ul>
        </section>
      )}

      {main.length === 0 && claimable.length === 0 && (
        <p className="rounded-2xl bg-emerald-50 p-4 text-center text-base font-semibold text-emerald-800">
          Heute ist alles erledigt.
        </p>
      )}

      <OwnTaskDialog
        isOpen={ownOpen}
        pending={actions.createSelfTaskPending}
        onClose={() => setOwnOpen(false)}
        onCreate={(title) => {
          actions.onCreateSelfTask(title);
          setOwnOpen(false);
        }}
      />
      <TaskConfirmDialog
        isOpen={confirming !== null}
        task={confirming}
        isPending={actions.taskVerifyPending}
        onCancel={() => setConfirming(null)}
        onConfirm={(id, stars) => {
          actions.onVerifyParentTask(id, stars);
          setConfirming(null);
        }}
      />
      <ConfirmDialog
        isOpen={deleting !== null}
        title="Aufgabe löschen"
        message={`Möchtest du die Aufgabe "${deleting?.titleSnapshot ?? ""}" wirklich löschen?`}
        confirmLabel="Löschen"
        cancelLabel="Abbrechen"
        variant="danger"
        isPending={actions.deleteTaskPending}
        onCancel={() => setDeleting(null)}
        onConfirm={() => {
          if (deleting) actions.onDeleteTask(deleting.id);
          setDeleting(null);
        }}
      />
    </div>
  );
}

const rulesOwnPath = (task: Task, actions: TaskWidgetActions) => taskRowRules(task, actions).ownPath;

function ParentLabel({ testId }: { testId: string }) {
  return (
    <span data-testid={testId} className="rounded-full bg-violet-100 px-2 py-0.5 text-xs font-bold text-violet-800">
      Elternaufgabe
    </span>
  );
}

interface TaskRowProps {
  task: Task;
  actions: TaskWidgetActions;
  onConfirm: () => void;
  onDelete: () => void;
}

function TaskRow({ task, actions, onConfirm, onDelete }: TaskRowProps) {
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

interface OwnTaskDialogProps {
  isOpen: boolean;
  pending: boolean;
  onClose: () => void;
  onCreate: (title: string) => void;
}

function OwnTaskDialog({ isOpen, pending, onClose, onCreate }: OwnTaskDialogProps) {
  const [title, setTitle] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const fieldId = useId();
  if (!isOpen) return null;
  const trimmed = title.trim();
  const close = () => {
    setTitle("");
    onClose();
  };
  return (
    <Modal aria-labelledby={titleId} initialFocus={input} onEscape={close}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (!trimmed || pending) return;
          onCreate(trimmed);
          setTitle("");
        }}
      >
        <h2 id={titleId} className="text-2xl font-bold">
          Eigene Aufgabe erstellen
        </h2>
        <p className="mt-1 text-base text-slate-600">Erstelle eine Aufgabe für dich selbst.</p>
        <label htmlFor={fieldId} className="mt-5 block text-base font-semibold text-slate-800">
          Aufgabentitel
        </label>
        <input
          ref={input}
          id={fieldId}
          data-testid="task-create-title-input"
          value={title}
          maxLength={160}
          placeholder="z.B. Zimmer aufräumen"
          onChange={(e) => setTitle(e.target.value)}
          className="widget-action mt-2 min-h-14 w-full rounded-2xl border-2 border-slate-200 px-4 text-lg outline-none focus:border-sky-600"
        />
        <div className="mt-6 flex justify-end gap-3">
          <Button type="button" variant="secondary" className="widget-action" onClick={close}>
            Abbrechen
          </Button>
          <Button
            type="submit"
            data-testid="task-create-self-confirm-button"
            className="widget-action"
            disabled={!trimmed || pending}
          >
            Erstellen
          </Button>
        </div>
      </form>
    </Modal>
  );
}
