// Dialog in which a parent confirms a completed task, with stars for a task of one's own making.
import { useId, useRef, useState } from "react";

import { Button, Modal } from "../../ui";
import { TaskStarsInput } from "./TaskStarsInput";

export interface TaskConfirmDialogProps {
  isOpen: boolean;
  task: { id: string; titleSnapshot: string; templateId: string | null } | null;
  onConfirm: (taskId: string, stars: number) => void;
  onCancel: () => void;
  isPending?: boolean;
}

export function TaskConfirmDialog({ isOpen, task, ...rest }: TaskConfirmDialogProps) {
  if (!isOpen || !task) return null;
  // Mounted afresh on every opening, so the count starts at no stars whatever the task is worth.
  return <ConfirmPanel key={task.id} task={task} {...rest} />;
}

type ConfirmPanelProps = Omit<TaskConfirmDialogProps, "isOpen" | "task"> & {
  task: NonNullable<TaskConfirmDialogProps["task"]>;
};

function ConfirmPanel({ task, onConfirm, onCancel, isPending = false }: ConfirmPanelProps) {
  const [stars, setStars] = useState(0);
  const titleId = useId();
  const cancel = useRef<HTMLButtonElement>(null);
  const withStars = task.templateId === null;
  return (
    <Modal
      aria-labelledby={titleId}
      initialFocus={cancel}
      onEscape={() => !isPending && onCancel()}
      className="max-w-lg"
    >
      <h2 id={titleId} className="text-2xl font-bold">
        Aufgabe bestätigen
      </h2>
      <p className="mt-2 text-lg font-semibold text-slate-800">{task.titleSnapshot}</p>
      <p className="mt-1 text-base text-slate-600">
        {withStars ? "Vergib Sterne für diese Aufgabe." : "Diese Aufgabe wird ohne Sterne bestätigt."}
      </p>
      {withStars && (
        <section aria-label="Sterne" className="mt-5 rounded-2xl bg-slate-50 p-4">
          <div className="flex items-baseline justify-between gap-3">
            <h3 className="text-lg font-bold">Sterne</h3>
            <span className="text-lg font-bold tabular-nums text-amber-600">{stars} / 3</span>
          </div>
          <p className="mt-1 mb-3 text-sm text-slate-600">
            Maximal drei Sterne. Jeder Klick erhöht um einen Stern, nach drei beginnt es wieder bei null.
          </p>
          <TaskStarsInput value={stars} onChange={setStars} disabled={isPending} />
        </section>
      )}
      <div className="mt-6 flex justify-end gap-3">
        <Button ref={cancel} type="button" variant="secondary" className="widget-action" onClick={onCancel}>
          Abbrechen
        </Button>
        <Button
          type="button"
          data-testid="confirm-task"
          className="widget-action bg-emerald-600 hover:bg-emerald-700 disabled:hover:bg-emerald-600"
          onClick={() => onConfirm(task.id, withStars ? stars : 0)}
          disabled={isPending}
        >
          Bestätigen
        </Button>
      </div>
    </Modal>
  );
}
