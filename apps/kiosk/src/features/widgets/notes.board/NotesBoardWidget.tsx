// The family's pin board: short notes on coloured paper, pinned by anyone allowed, edited by a
// double tap, archived or deleted by those who look after the board.
import type { NoteBoardItem } from "@pellora/contracts";
import { Plus } from "lucide-react";
import { type FormEvent, useState } from "react";

import { lazyPart } from "../../../lib/lazyPart";
import { DialogSlot, mergeClasses } from "../../../ui";
import { useBoardSession, useNoteActions } from "../../boardSession";
import type { WidgetComponentProps } from "../types";
import { NoteCard } from "./NoteCard";
import { isModerator, mayAdd, mayEdit, randomNoteColor, targetBoardId, toneOf } from "./notesRules";

// Loaded when a note is first opened or pinned.
const NoteDialog = lazyPart(() => import("./NoteDialog").then((m) => ({ default: m.NoteDialog })));

type Dialog = { mode: "CREATE"; text: string } | { mode: "EDIT"; text: string; note: NoteBoardItem };

const noop = async () => false;

export function NotesBoardWidget({ widget }: WidgetComponentProps<"notes.board">) {
  const session = useBoardSession();
  const actions = useNoteActions();
  const { settings, renderData: data } = widget;
  const [dialog, setDialog] = useState<Dialog | null>(null);

  const rights = {
    sessionToken: session?.sessionToken ?? null,
    canManageNoteBoard: actions?.canManageNoteBoard ?? false,
    actorUserId: session?.actorUserId ?? null,
  };
  const moderator = isModerator(rights);
  const pending = Boolean(actions?.noteCreatePending || actions?.noteUpdatePending);
  const onCreate = actions?.onCreateNote ?? noop;
  const onUpdate = actions?.onUpdateNote ?? noop;
  const onArchive = actions?.onArchiveNote ?? noop;
  const onDelete = actions?.onDeleteNote ?? noop;
  const { placeholder } = settings;
  const items = data?.items ?? [];

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    if (!dialog || pending) return;
    const text = dialog.text.trim();
    const boardId = targetBoardId(settings.boardId, data?.boardId);
    if (boardId === "" || text === "") return;
    if (dialog.mode === "EDIT") void onUpdate(dialog.note.id, text);
    else void onCreate(boardId, text, randomNoteColor());
    setDialog(null);
  };

  return (
    <div
      className={mergeClasses("flex flex-col gap-3", settings.adjustHeight ? "" : "h-full min-h-0")}
      data-testid={`notes-board-${widget.id}`}
    >
      <div className="flex items-center gap-3">
        <span className={mergeClasses("h-2 flex-1 rounded-full", toneOf(settings.accent).accent)} />
        {mayAdd(rights, settings.allowAnonymous) && (
          <button
            type="button"
            className="widget-action flex size-12 shrink-0 cursor-pointer items-center justify-center rounded-full bg-slate-900 text-white transition hover:bg-slate-700 active:scale-95 focus-visible:outline-2 focus-visible:outline-sky-600"
            title="Notiz hinzufügen"
            aria-label="Notiz hinzufügen"
            onClick={() => setDialog({ mode: "CREATE", text: "" })}
          >
            <Plus aria-hidden="true" className="size-6" />
          </button>
        )}
      </div>
      {items.length === 0 ? (
        <p className="m-0 rounded-2xl bg-slate-50 px-4 py-6 text-center text-base text-slate-500">Noch keine Zettel.</p>
      ) : (
        <ul
          className={mergeClasses(
            "m-0 flex list-none flex-wrap content-start gap-4 p-2",
            settings.adjustHeight ? "" : "min-h-0 flex-1 overflow-y-auto",
          )}
        >
          {items.map((note, index) => (
            <NoteCard
              key={note.id}
              note={note}
              index={index}
              onEdit={mayEdit(rights, note) ? () => setDialog({ mode: "EDIT", text: note.text, note }) : undefined}
              moderation={
                moderator
                  ? { onArchive: () => void onArchive(note.id), onDelete: () => void onDelete(note.id) }
                  : undefined
              }
            />
          ))}
        </ul>
      )}
      {dialog && (
        <DialogSlot open>
          <NoteDialog
            titleId={`note-dialog-title-${widget.id}`}
            editing={dialog.mode === "EDIT"}
            text={dialog.text}
            placeholder={placeholder}
            pending={pending}
            onText={(text) => setDialog({ ...dialog, text })}
            onSave={save}
            onClose={() => setDialog(null)}
          />
        </DialogSlot>
      )}
    </div>
  );
}
