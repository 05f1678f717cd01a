// One note on the pin board: coloured paper, slightly tilted, its text and author, and for those
// who look after the board the buttons to archive or delete it.
import type { NoteBoardItem } from "@pellora/contracts";
import { Archive, Trash2 } from "lucide-react";

import { mergeClasses } from "../../../ui";
import { noteTilt, toneOf } from "./notesRules";

const ICON_BUTTON =
  "widget-action flex size-11 cursor-pointer items-center justify-center rounded-full bg-white/80 shadow-sm " +
  "transition touch-manipulation active:scale-95 focus-visible:outline-2 focus-visible:outline-sky-600";

interface NoteCardProps {
  note: NoteBoardItem;
  index: number;
  /** Opens the note for editing on a double tap; none when it may not be edited. */
  onEdit?: () => void;
  /** The moderation's handlers, for those who look after the board. */
  moderation?: { onArchive(): void; onDelete(): void };
}

export function NoteCard({ note, index, onEdit, moderation }: NoteCardProps) {
  const buttons = moderation && [
    { label: "Archivieren", Icon: Archive, tone: "text-slate-700", onClick: moderation.onArchive },
    { label: "Löschen", Icon: Trash2, tone: "text-red-600", onClick: moderation.onDelete },
  ];
  return (
    <li
      className={mergeClasses(
        "relative flex min-w-36 max-w-64 flex-col gap-2 rounded-md px-4 pb-2 pt-5 shadow-md",
        toneOf(note.color).paper,
        onEdit && "cursor-pointer",
      )}
      style={{ transform: `rotate(${noteTilt(index)}deg)` }}
      data-testid={`note-${note.id}`}
      onDoubleClick={onEdit}
    >
      <span
        aria-hidden="true"
        className="absolute left-1/2 top-0 h-3 w-14 -translate-x-1/2 -translate-y-1/2 rounded-sm bg-white/70 shadow-sm"
      />
      <p className="m-0 whitespace-pre-wrap break-words text-base text-slate-900 [overflow-wrap:anywhere]">
        {note.text}
      </p>
      {note.createdByDisplayName && (
        <span className="self-end text-xs text-slate-600" data-testid={`note-author-${note.id}`}>
          {note.createdByDisplayName}
        </span>
      )}
      {buttons && (
        <div className="flex justify-end gap-2">
          {buttons.map(({ label, Icon, tone, onClick }) => (
            <button
              key={label}
              type="button"
              className={mergeClasses(ICON_BUTTON, tone)}
              title={label}
              aria-label={label}
              onClick={onClick}
            >
              <Icon aria-hidden="true" className="size-5" />
            </button>
          ))}
        </div>
      )}
    </li>
  );
}
