// The dialog in which a child writes a task of its own.
import { useId, useRef, useState } from "react";

import { Button, Modal } from "../../../ui";

interface OwnTaskDialogProps {
  isOpen: boolean;
  pending: boolean;
  onClose: () => void;
  onCreate: (title: string) => void;
}

export function OwnTaskDialog({ isOpen, pending, onClose, onCreate }: OwnTaskDialogProps) {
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
