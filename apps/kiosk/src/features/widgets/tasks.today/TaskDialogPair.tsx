// The confirm and delete dialogs of a task, as the task widgets draw them: each loaded when it is
// first opened and drawn only while a task is chosen for it.
import type { Task } from "@pellora/contracts";

import { DialogSlot } from "../../../ui";
import { DeleteTaskDialog, VerifyTaskDialog } from "./taskDialogs";

export type ConfirmingTask = Pick<Task, "id" | "titleSnapshot" | "templateId">;
export type DeletingTask = Pick<Task, "id" | "titleSnapshot">;

export interface TaskDialogPairProps {
  confirming: ConfirmingTask | null;
  deleting: DeletingTask | null;
  verifyPending: boolean;
  deletePending: boolean;
  onCloseConfirm(): void;
  onCloseDelete(): void;
  onVerify(taskId: string, stars: number): void;
  onDelete(taskId: string): void;
}

export function TaskDialogPair(props: TaskDialogPairProps) {
  return (
    <>
      <DialogSlot open={props.confirming !== null}>
        <VerifyTaskDialog
          task={props.confirming}
          pending={props.verifyPending}
          onClose={props.onCloseConfirm}
          onVerify={props.onVerify}
        />
      </DialogSlot>
      <DialogSlot open={props.deleting !== null}>
        <DeleteTaskDialog
          task={props.deleting}
          pending={props.deletePending}
          onClose={props.onCloseDelete}
          onDelete={props.onDelete}
        />
      </DialogSlot>
    </>
  );
}
