// The pin board's actions: pin and change a note (with the board's token), archive or delete one.
import { useMutation } from "@tanstack/react-query";

import { type ActionRunner, sessionNow } from "./actionRunner";

/** Each handler resolves true when its call succeeded, false otherwise; none rejects. */
export interface NoteActions {
  canManageNoteBoard: boolean;
  noteCreatePending: boolean;
  noteUpdatePending: boolean;
  onCreateNote(boardId: string, text: string, color?: string): Promise<boolean>;
  onUpdateNote(noteId: string, text: string): Promise<boolean>;
  onArchiveNote(noteId: string): Promise<boolean>;
  onDeleteNote(noteId: string): Promise<boolean>;
}

export function useBoardNoteActions(runner: ActionRunner): NoteActions {
  const { api, run, withActionAuth, boardToken } = runner;
  const create = useMutation({
    mutationFn: ({ boardId, text, color }: { boardId: string; text: string; color?: string }) =>
      api().createNoteBoardItem(boardId, color === undefined ? { text } : { text, color }, boardToken),
  });
  const update = useMutation({
    mutationFn: ({ id, text }: { id: string; text: string }) => api().updateNoteBoardItem(id, { text }, boardToken),
  });
  const archive = useMutation({
    mutationFn: (id: string) => api().archiveNoteBoardItem(id, sessionNow().sessionToken ?? ""),
  });
  const remove = useMutation({
    mutationFn: (id: string) => api().deleteNoteBoardItem(id, sessionNow().sessionToken ?? ""),
  });

  return {
    canManageNoteBoard: boardToken !== null && runner.permissions.hasPermission("noteBoard.manage"),
    noteCreatePending: create.isPending,
    noteUpdatePending: update.isPending,
    onCreateNote: (boardId, text, color) => run(() => create.mutateAsync({ boardId, text, color }), "askAgain"),
    onUpdateNote: (id, text) => run(() => update.mutateAsync({ id, text }), "askAgain"),
    onArchiveNote: (id) => withActionAuth(() => run(() => archive.mutateAsync(id), "askAgain")),
    onDeleteNote: (id) => withActionAuth(() => run(() => remove.mutateAsync(id), "askAgain")),
  };
}
