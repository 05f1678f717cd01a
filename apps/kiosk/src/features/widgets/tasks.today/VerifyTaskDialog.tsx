// Asks a parent to confirm a done task, with its stars; the task widgets' one way to confirm.
import type { Task } from "@pellora/contracts";

import { TaskConfirmDialog } from "../../tasks";

interface VerifyTaskDialogProps {
  task: Pick<Task, "id" | "titleSnapshot" | "templateId"> | null;
  pending: boolean;
  onClose(): void;
  onVerify(taskId: string, stars: number): void;
}

export function VerifyTaskDialog({ task, pending, onClose, onVerify }: VerifyTaskDialogProps) {
  return (
    <TaskConfirmDialog
      isOpen={task !== null}
      task={task}
      isPending={pending}
      onCancel={onClose}
      onConfirm={(id, stars) => {
        onVerify(id, stars);
        onClose();
      }}
    />
  );
}
