// Today's tasks of a board: progress, one row per task with its one-tap action, the tasks
// anybody may grab, an own task of one's own and the parents' confirmation with stars.
import type { Profile, Task, TasksTodayRenderData } from "@pellora/contracts";
import { Plus } from "lucide-react";
import { useState } from "react";

import { Button, DialogSlot } from "../../../ui";
import { ProgressBar } from "../widgetParts";
import { ClaimableTasks } from "./ClaimableTasks";
import { TaskDialogPair, useTaskDialogs } from "./TaskDialogPair";
import { OwnTaskDialog } from "./taskDialogs";
import { TaskRow } from "./TaskRow";
import { resolveTaskActions, splitTodayTasks, taskRowRules, type TaskWidgetActions } from "./taskRules";

export interface TasksTodayViewProps {
  /** The widget's content; null while the core has none. */
  renderData: TasksTodayRenderData | null;
  actions: Partial<TaskWidgetActions> | null;
  profiles: readonly Pick<Profile, "id" | "displayName">[];
}

export function TasksTodayView({ renderData: data, actions: given, profiles }: TasksTodayViewProps) {
  const actions = resolveTaskActions(given);
  const inBoard = given !== null;
  const needsLogin = inBoard && !actions.sessionToken;
  const [ownOpen, setOwnOpen] = useState(false);
  const dialogs = useTaskDialogs();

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
          <ProgressBar completed={completed} total={total} />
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
                    else dialogs.openConfirm(task);
                  },
                )
              }
              onDelete={() => void afterLogin(actions.onRequestParentAuth, () => dialogs.openDelete(task))}
            />
          ))}
        </ul>
      )}

      {claimable.length > 0 && (
        <ClaimableTasks
          tasks={claimable}
          profiles={profiles}
          pending={actions.taskClaimPending}
          onClaim={actions.onClaimTask}
        />
      )}

      {main.length === 0 && claimable.length === 0 && (
        <p className="rounded-2xl bg-emerald-50 p-4 text-center text-base font-semibold text-emerald-800">
          Heute ist alles erledigt.
        </p>
      )}

      <DialogSlot open={ownOpen}>
        <OwnTaskDialog
          isOpen={ownOpen}
          pending={actions.createSelfTaskPending}
          onClose={() => setOwnOpen(false)}
          onCreate={(title) => {
            actions.onCreateSelfTask(title);
            setOwnOpen(false);
          }}
        />
      </DialogSlot>
      <TaskDialogPair
        dialogs={dialogs}
        pending={actions}
        onVerify={(id, stars) => actions.onVerifyParentTask(id, stars)}
        onDelete={actions.onDeleteTask}
      />
    </div>
  );
}

const rulesOwnPath = (task: Task, actions: TaskWidgetActions) => taskRowRules(task, actions).ownPath;
