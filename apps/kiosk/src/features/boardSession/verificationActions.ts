// Confirming finished tasks and routines on a board: a parent's, or a child's own task.
import { useMutation } from "@tanstack/react-query";

import { type ActionRunner, sessionNow } from "./actionRunner";

/** Each handler resolves true when its call succeeded, false otherwise; none rejects. */
export interface VerificationActions {
  canVerifyTasks: boolean;
  canVerifyOwnCreatedTasks: boolean;
  taskVerifyPending: boolean;
  onVerifyParentTask(taskId: string, stars?: number): Promise<boolean>;
  onVerifyOwnCreatedTask(taskId: string): Promise<boolean>;
  onVerifyParentRoutine(routineId: string): Promise<boolean>;
}

export function useBoardVerificationActions(runner: ActionRunner): VerificationActions {
  const { api, run, withActionAuth, withParentAuth, permissions } = runner;
  const verify = useMutation({
    mutationFn: ({ id, stars }: { id: string; stars?: number }) =>
      api().verifyTask(id, stars, sessionNow().sessionToken),
  });
  const verifyRoutine = useMutation({
    mutationFn: (id: string) =>
      api().verifyRoutine(id, sessionNow().sessionUserId ?? "", sessionNow().sessionToken ?? ""),
  });

  return {
    canVerifyTasks: runner.parentSession || (runner.boardToken !== null && permissions.hasPermission("task.verify")),
    canVerifyOwnCreatedTasks: permissions.hasPermission("task.verifyOwnCreated"),
    taskVerifyPending: verify.isPending,
    onVerifyParentTask: (id, stars) =>
      withParentAuth(() => run(() => verify.mutateAsync({ id, stars }), "parentAgain")),
    onVerifyOwnCreatedTask: (id) => withActionAuth(() => run(() => verify.mutateAsync({ id }), "askAgain")),
    onVerifyParentRoutine: (id) => withParentAuth(() => run(() => verifyRoutine.mutateAsync(id), "parentAgain")),
  };
}
