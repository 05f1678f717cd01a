// The family's pin board: short notes on coloured paper, pinned by anyone allowed, edited by a
// double tap, archived or deleted by those who look after the board.
import { NOTE_TEXT_MAX, type NoteBoardItem, NotesBoardRenderData } from "@pellora/contracts";
import { Archive, Plus, Trash2 } from "lucide-react";
import { type FormEvent, useRef, useState } from "react";

import { Button, mergeClasses, Modal } from "../../../ui";
import { useBoardSession, useNoteActions } from "../../board/widgetActions";
import type { WidgetComponentProps } from "../types";
import { readRenderData } from "../weather/renderData";
import { isModerator, mayAdd, mayEdit, noteTilt, randomNoteColor, targetBoardId, toneOf } from "./notesRules";

type Dialog = { mode: "CREATE"; text: string } | { mode: "EDIT"; text: string; note: NoteBoardItem };

const ICON_BUTTON =
  "widget-action flex size-11 cursor-pointer items-center justify-center rounded-full bg-white/80 shadow-sm " +
  "transition touch-manipulation active:scale-95 focus-visible:outline-2 focus-visible:outline-sky-600";

const noop = async () => false;

export function NotesBoardWidget({ widget }: WidgetComponentProps) {
  const session = useBoardSession();
  const actions = useNoteActions();
  const settings = widget.settings as Record<string, unknown>;
  const data = readRenderData(NotesBoardRenderData, widget);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const textArea = useRef<HTMLTextAreaElement>(null);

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
  const placeholder =
    typeof settings.placeholder === "string" && settings.placeholder !== ""
      ? settings.placeholder
      : "Nachricht schreiben...";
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
      className={mergeClasses("flex flex-col gap-3", settings.adjustHeight === true ? "" : "h-full min-h-0")}
      data-testid={`notes-board-${widget.id}`}
    >
      <div className="flex items-center gap-3">
        <span className={mergeClasses("h-2 flex-1 rounded-full", toneOf(settings.accent ?? "YELLOW").accent)} />
        {mayAdd(rights, settings.allowAnonymous === true) && (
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
            settings.adjustHeight === true ? "" : "min-h-0 flex-1 overflow-y-auto",
          )}
        >
          {items.map((note, index) => {
            const editable = mayEdit(rights, note);
            return (
              <li
                key={note.id}
                className={mergeClasses(
                  "relative flex min-w-36 max-w-64 flex-col gap-2 rounded-md px-4 pb-2 pt-5 shadow-md",
                  toneOf(note.color).paper,
                  editable && "cursor-pointer",
                )}
                style={{ transform: `rotate(${noteTilt(index)}deg)` }}
                data-testid={`note-${note.id}`}
                onDoubleClick={editable ? () => setDialog({ mode: "EDIT", text: note.text, note }) : undefined}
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
                {moderator && (
                  <div className="flex justify-end gap-2">
                    <button
                      type="button"
                      className={mergeClasses(ICON_BUTTON, "text-slate-700")}
                      title="Archivieren"
                      aria-label="Archivieren"
                      onClick={() => void onArchive(note.id)}
                    >
                      <Archive aria-hidden="true" className="size-5" />
                    </button>
                    <button
                      type="button"
                      className={mergeClasses(ICON_BUTTON, "text-red-600")}
                      title="Löschen"
                      aria-label="Löschen"
                      onClick={() => void onDelete(note.id)}
                    >
                      <Trash2 aria-hidden="true" className="size-5" />
                    </button>
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {dialog && (
        <Modal
          aria-labelledby={`note-dialog-title-${widget.id}`}
          onEscape={() => setDialog(null)}
          initialFocus={textArea}
          backdropClassName="items-end sm:items-center"
          className="w-full max-w-lg"
        >
          <form className="flex flex-col gap-4" onSubmit={save}>
            <div className="flex items-center justify-between gap-3">
              <h2 id={`note-dialog-title-${widget.id}`} className="m-0 text-xl font-bold">
                {dialog.mode === "EDIT" ? "Notiz bearbeiten" : "Notiz hinzufügen"}
              </h2>
              <Button type="button" variant="secondary" className="widget-action" onClick={() => setDialog(null)}>
                Schliessen
              </Button>
            </div>
            <textarea
              ref={textArea}
              className="widget-action min-h-32 w-full rounded-2xl border-2 border-slate-200 p-3 text-lg focus:border-sky-600 focus:outline-none"
              maxLength={NOTE_TEXT_MAX}
              placeholder={placeholder}
              aria-label="Notiz"
              value={dialog.text}
              onChange={(event) => setDialog({ ...dialog, text: event.target.value })}
            />
            <div className="flex justify-end gap-3">
              <Button type="button" variant="secondary" className="widget-action" onClick={() => setDialog(null)}>
                Abbrechen
              </Button>
              <Button type="submit" className="widget-action" disabled={dialog.text.trim() === "" || pending}>
                Speichern
              </Button>
            </div>
          </form>
        </Modal>
      )}
    </div>
  );
}
