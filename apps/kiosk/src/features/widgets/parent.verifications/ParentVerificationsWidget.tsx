// What waits for a parent: finished tasks and routines that need a confirmation. A parent
// accepts each with one tap (tasks with stars) and may delete a task made without a template.
import type { ParentVerificationsRenderData, Profile } from "@pellora/contracts";
import { Star, Trash2 } from "lucide-react";
import { useState } from "react";

import { Button } from "../../../ui";
import {
  type BoardSession,
  type TaskActions,
  useBoardSession,
  useTaskActions,
  useVerificationActions,
  type VerificationActions as BoardVerificationActions,
} from "../../boardSession";
import { TaskDialogPair, useTaskDialogs } from "../tasks.today/TaskDialogPair";
import { formatTaskDue, namesOf } from "../tasks.today/taskRules";
import { useProfiles } from "../tasks.today/useProfiles";
import type { WidgetComponentProps } from "../types";
import { AcceptButton, Badge, ItemCard, ParentLoginPrompt } from "./VerificationParts";

export type VerificationActions = Pick<
  BoardSession & TaskActions & BoardVerificationActions,
  | "sessionToken"
  | "sessionUserId"
  | "canVerifyTasks"
  | "canDeleteTasks"
  | "onRequestParentAuth"
  | "onVerifyParentTask"
  | "onVerifyParentRoutine"
  | "onDeleteTask"
  | "deleteTaskPending"
  | "taskVerifyPending"
>;

const nothing = () => Promise.resolve(false);

/** The board's actions, or outside a board the defaults: nothing happens, nobody is signed in. */
export function resolveVerificationActions(given: Partial<VerificationActions> | null): VerificationActions {
  const sessionToken = given?.sessionToken ?? null;
  const sessionUserId = given?.sessionUserId ?? null;
  const signedIn = Boolean(sessionToken && sessionUserId);
  return {
    sessionToken,
    sessionUserId,
    canVerifyTasks: given?.canVerifyTasks ?? signedIn,
    canDeleteTasks: given?.canDeleteTasks ?? signedIn,
    onRequestParentAuth: given?.onRequestParentAuth ?? nothing,
    onVerifyParentTask: given?.onVerifyParentTask ?? nothing,
    onVerifyParentRoutine: given?.onVerifyParentRoutine ?? nothing,
    onDeleteTask: given?.onDeleteTask ?? nothing,
    deleteTaskPending: given?.deleteTaskPending ?? false,
    taskVerifyPending: given?.taskVerifyPending ?? false,
  };
}

export function ParentVerificationsWidget({ widget }: WidgetComponentProps<"parent.verifications">) {
  const profiles = useProfiles();
  const session = useBoardSession();
  const tasks = useTaskActions();
  const verifications = useVerificationActions();
  return (
    <ParentVerificationsView
      renderData={widget.renderData}
      actions={session && tasks && verifications ? { ...session, ...tasks, ...verifications } : null}
      profiles={profiles.data ?? []}
    />
  );
}

type Look = "accepted" | "active" | "muted";
const TASK_LOOK: Record<Look, string> = {
  accepted: "border-emerald-300 bg-emerald-50",
  active: "border-amber-300 bg-amber-50",
  muted: "border-slate-200 bg-slate-50 text-slate-500",
};
const ROUTINE_LOOK: Record<Look, string> = { ...TASK_LOOK, active: "border-sky-300 bg-sky-50" };

export function ParentVerificationsView({
  renderData: data,
  actions: given,
  profiles,
}: {
  renderData: ParentVerificationsRenderData | null;
  actions: Partial<VerificationActions> | null;
  profiles: readonly Pick<Profile, "id" | "displayName">[];
}) {
  const actions = resolveVerificationActions(given);
  // Marks of what was accepted here; kept while the widget lives, also after a failed call.
  const [accepted, setAccepted] = useState<ReadonlySet<string>>(() => new Set());
  const dialogs = useTaskDialogs();

  if (!data) return <p className="p-2 text-base text-slate-500">Bestätigungen werden geladen.</p>;
  const signedIn = Boolean(actions.sessionToken && actions.sessionUserId);
  const mark = (key: string) => setAccepted((set) => new Set(set).add(key));
  const look = (key: string): Look => (accepted.has(key) ? "accepted" : signedIn ? "active" : "muted");

  return (
    <div className="flex flex-col gap-3">
      {!actions.canVerifyTasks && <ParentLoginPrompt onLogin={() => void actions.onRequestParentAuth()} />}
      {data.tasks.length === 0 && data.routines.length === 0 ? (
        <p
          data-testid="verification-empty"
          className="rounded-2xl bg-emerald-50 p-4 text-center text-base font-semibold text-emerald-800"
        >
          Keine offenen Bestätigungen.
        </p>
      ) : (
        <ul className="m-0 flex list-none flex-col gap-2 p-0">
          {data.tasks.map((task) => {
            const key = `task:${task.id}`;
            const assignees = task.assigneeId ? [task.assigneeId] : task.assigneeIds;
            return (
              <ItemCard
                key={key}
                testId={`parent-verification-task-${task.id}`}
                className={TASK_LOOK[look(key)]}
                badges={
                  <>
                    <Badge className="bg-amber-100 text-amber-900">Aufgabe</Badge>
                    {accepted.has(key) && <Badge className="bg-emerald-600 text-white">Akzeptiert</Badge>}
                    {task.stars > 0 && (
                      <Badge testId={`parent-verification-stars-${task.id}`} className="bg-yellow-100 text-yellow-900">
                        <Star aria-hidden="true" className="size-3.5 fill-current" />
                        {task.stars}
                      </Badge>
                    )}
                  </>
                }
                title={task.titleSnapshot}
                lines={[
                  ...(task.dueAt ? [`Bis ${formatTaskDue(task.dueAt)}`] : []),
                  `Zugewiesen: ${namesOf(assignees, profiles)}`,
                ]}
              >
                {actions.canVerifyTasks && (
                  <AcceptButton
                    testId={`verification-accept-task-${task.id}`}
                    disabled={accepted.has(key)}
                    onClick={() => dialogs.openConfirm(task)}
                  />
                )}
                {actions.canDeleteTasks && task.templateId === null && (
                  <Button
                    type="button"
                    variant="secondary"
                    data-testid={`parent-verification-delete-task-${task.id}`}
                    className="widget-action text-red-700"
                    disabled={actions.deleteTaskPending}
                    onClick={() => dialogs.openDelete(task)}
                  >
                    <Trash2 aria-hidden="true" className="size-5" />
                    Löschen
                  </Button>
                )}
              </ItemCard>
            );
          })}
          {data.routines.map((routine) => {
            const key = `routine:${routine.id}`;
            return (
              <ItemCard
                key={key}
                testId={`parent-verification-routine-${routine.id}`}
                className={ROUTINE_LOOK[look(key)]}
                badges={
                  <>
                    <Badge className="bg-sky-100 text-sky-900">Routine</Badge>
                    {accepted.has(key) && <Badge className="bg-emerald-600 text-white">Akzeptiert</Badge>}
                  </>
                }
                title={routine.titleSnapshot}
                lines={[`Zugewiesen: ${namesOf([routine.assigneeId], profiles)}`]}
              >
                {actions.canVerifyTasks && (
                  <AcceptButton
                    testId={`verification-accept-routine-${routine.id}`}
                    disabled={accepted.has(key)}
                    onClick={() => {
                      mark(key);
                      void actions.onVerifyParentRoutine(routine.id);
                    }}
                  />
                )}
              </ItemCard>
            );
          })}
        </ul>
      )}
      <TaskDialogPair
        dialogs={dialogs}
        pending={actions}
        onVerify={(id, stars) => {
          mark(`task:${id}`);
          void actions.onVerifyParentTask(id, stars);
        }}
        onDelete={(id) => void actions.onDeleteTask(id)}
      />
    </div>
  );
}
