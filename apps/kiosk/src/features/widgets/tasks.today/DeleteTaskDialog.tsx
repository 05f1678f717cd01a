// Asks before a task is deleted; the task widgets' one way to delete.
import type { Task } from "@pellora/contracts";

import { ConfirmDialog } from "../../../ui";

interface DeleteTaskDialogProps {
  task: Pick<Task, "id" | "titleSnapshot"> | null;
  pending: boolean;
  onClose(): void;
  onDelete(taskId: string): void;
}

export function DeleteTaskDialog({ task, pending, onClose, onDelete }: DeleteTaskDialogProps) {
  return (
    <ConfirmDialog
      isOpen={task !== null}
      title="Aufgabe löschen"
      message={`Möchtest du die Aufgabe "${task?.titleSnapshot ?? ""}" wirklich löschen?`}
      confirmLabel="Löschen"
      cancelLabel="Abbrechen"
      variant="danger"
      isPending={pending}
      onCancel={onClose}
      onConfirm={() => {
        if (task) onDelete(task.id);
        onClose();
      }}
    />
  );
}
