// The confirm and delete dialogs of a task, as the task widgets draw them: each loaded when it is
// first opened and drawn only while a task is chosen for it.
import type { Task } from "@pellora/contracts";
import { useState } from "react";

import { DialogSlot } from "../../../ui";
import { DeleteTaskDialog, VerifyTaskDialog } from "./taskDialogs";

export type ConfirmingTask = Pick<Task, "id" | "titleSnapshot" | "templateId">;
export type DeletingTask = Pick<Task, "id" | "titleSnapshot">;

/** The task each dialog is open for (null: closed), and the opening and closing of each. */
export interface TaskDialogs {
  confirming: ConfirmingTask | null;
  deleting: DeletingTask | null;
  openConfirm(task: ConfirmingTask): void;
  openDelete(task: DeletingTask): void;
  closeConfirm(): void;
  closeDelete(): void;
}

/** The two dialogs' state, kept by the widget that draws them; both start closed. */
export function useTaskDialogs(): TaskDialogs {
  const [confirming, setConfirming] = useState<ConfirmingTask | null>(null);
  const [deleting, setDeleting] = useState<DeletingTask | null>(null);
  return {
    confirming,
    deleting,
    openConfirm: (task) =>
      setConfirming({ id: task.id, titleSnapshot: task.titleSnapshot, templateId: task.templateId }),
    openDelete: (task) => setDeleting({ id: task.id, titleSnapshot: task.titleSnapshot }),
    closeConfirm: () => setConfirming(null),
    closeDelete: () => setDeleting(null),
  };
}

export interface TaskDialogPairProps {
  dialogs: TaskDialogs;
  /** Whether a confirmation or a delete is under way. */
  pending: { taskVerifyPending: boolean; deleteTaskPending: boolean };
  onVerify(taskId: string, stars: number): void;
  onDelete(taskId: string): void;
}

export function TaskDialogPair({ dialogs, pending, onVerify, onDelete }: TaskDialogPairProps) {
  return (
    <>
      <DialogSlot open={dialogs.confirming !== null}>
        <VerifyTaskDialog
          task={dialogs.confirming}
          pending={pending.taskVerifyPending}
          onClose={dialogs.closeConfirm}
          onVerify={onVerify}
        />
      </DialogSlot>
      <DialogSlot open={dialogs.deleting !== null}>
        <DeleteTaskDialog
          task={dialogs.deleting}
          pending={pending.deleteTaskPending}
          onClose={dialogs.closeDelete}
          onDelete={onDelete}
        />
      </DialogSlot>
    </>
  );
}
