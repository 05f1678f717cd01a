// The tasks widget's actions on a board: tick off, take back, grab, add one's own, delete.
import { useMutation } from "@tanstack/react-query";

import { type ActionRunner, sessionNow, unauthorized } from "./actionRunner";

/** Each handler resolves true when its call succeeded, false otherwise; none rejects. */
export interface TaskActions {
  canDeleteTasks: boolean;
  canCreateSelfTasks: boolean;
  canCompleteTasks: boolean;
  taskCompletePending: boolean;
  taskReopenPending: boolean;
  taskClaimPending: boolean;
  createSelfTaskPending: boolean;
  deleteTaskPending: boolean;
  onCompleteTask(taskId: string): Promise<boolean>;
  onReopenTaskCompletion(taskId: string): Promise<boolean>;
  onClaimTask(taskId: string): Promise<boolean>;
  onCreateSelfTask(title: string): Promise<boolean>;
  onDeleteTask(taskId: string): Promise<boolean>;
}

export function useBoardTaskActions(runner: ActionRunner): TaskActions {
  const { api, run, withActionAuth, withParentAuth, permissions, subject } = runner;
  const complete = useMutation({ mutationFn: (id: string) => api().completeTask(id, sessionNow().sessionToken) });
  const reopen = useMutation({
    mutationFn: (id: string) => api().reopenTaskCompletion(id, sessionNow().sessionToken),
  });
  const claim = useMutation({ mutationFn: (id: string) => api().claimTask(id, sessionNow().sessionToken) });
  const createSelf = useMutation({
    mutationFn: async (title: string) => {
      const { sessionToken } = sessionNow();
      if (!sessionToken) throw unauthorized();
      const assignee = runner.assignee();
      return api().createTask(
        {
          title,
          description: null,
          assigneeId: assignee,
          assigneeIds: [assignee],
          dueAt: null,
          verificationRequired: true,
          stars: 0,
        },
        sessionToken,
      );
    },
  });
  const remove = useMutation({ mutationFn: (id: string) => api().deleteTask(id, sessionNow().sessionToken ?? "") });

  return {
    canDeleteTasks: runner.parentSession,
    canCreateSelfTasks: permissions.hasPermission("task.createSelf"),
    canCompleteTasks: subject === null || permissions.isLoading || permissions.hasPermission("task.complete"),
    taskCompletePending: complete.isPending,
    taskReopenPending: reopen.isPending,
    taskClaimPending: claim.isPending,
    createSelfTaskPending: createSelf.isPending,
    deleteTaskPending: remove.isPending,
    onCompleteTask: (id) => withActionAuth(() => run(() => complete.mutateAsync(id), "askAgain")),
    onReopenTaskCompletion: (id) => withActionAuth(() => run(() => reopen.mutateAsync(id), "askAgain")),
    onClaimTask: (id) => withActionAuth(() => run(() => claim.mutateAsync(id), "askAgain")),
    onCreateSelfTask: (title) => withActionAuth(() => run(() => createSelf.mutateAsync(title), "askAgain")),
    onDeleteTask: (id) => withParentAuth(() => run(() => remove.mutateAsync(id), "parentAgain")),
  };
}
