// The dialog to write a new note or change one.
import { NOTE_TEXT_MAX } from "@pellora/contracts";
import { type FormEvent, useRef } from "react";

import { Button, Modal } from "../../../ui";

interface NoteDialogProps {
  titleId: string;
  editing: boolean;
  text: string;
  placeholder: string;
  pending: boolean;
  onText(text: string): void;
  onSave(event: FormEvent): void;
  onClose(): void;
}

export function NoteDialog({ titleId, editing, text, placeholder, pending, onText, onSave, onClose }: NoteDialogProps) {
  const textArea = useRef<HTMLTextAreaElement>(null);
  return (
    <Modal
      aria-labelledby={titleId}
      onEscape={onClose}
      initialFocus={textArea}
      backdropClassName="items-end sm:items-center"
      className="w-full max-w-lg"
    >
      <form className="flex flex-col gap-4" onSubmit={onSave}>
        <div className="flex items-center justify-between gap-3">
          <h2 id={titleId} className="m-0 text-xl font-bold">
            {editing ? "Notiz bearbeiten" : "Notiz hinzufügen"}
          </h2>
          <Button type="button" variant="secondary" className="widget-action" onClick={onClose}>
            Schliessen
          </Button>
        </div>
        <textarea
          ref={textArea}
          className="widget-action min-h-32 w-full rounded-2xl border-2 border-slate-200 p-3 text-lg focus:border-sky-600 focus:outline-none"
          maxLength={NOTE_TEXT_MAX}
          placeholder={placeholder}
          aria-label="Notiz"
          value={text}
          onChange={(event) => onText(event.target.value)}
        />
        <div className="flex justify-end gap-3">
          <Button type="button" variant="secondary" className="widget-action" onClick={onClose}>
            Abbrechen
          </Button>
          <Button type="submit" className="widget-action" disabled={text.trim() === "" || pending}>
            Speichern
          </Button>
        </div>
      </form>
    </Modal>
  );
}
