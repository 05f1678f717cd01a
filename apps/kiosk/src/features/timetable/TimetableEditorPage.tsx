// The parent area's timetable editor: edit today's version, copy a version, or finish a new
// timetable or a CSV import before anything is stored.
import { useState } from "react";
import { useLocation } from "react-router";

import { ConfirmDialog } from "../../ui";
import { WithParentSession } from "../parents";
import type { EditorMode } from "./editorSave";
import { DraftNotice } from "./notices";
import { EditorActions, EditorDatesCard, EditorGridCard, EditorHead, ImportVersionBanner } from "./ParentEditorParts";
import { useParentTimetableEditor } from "./useParentTimetableEditor";

export interface TimetableEditorPageProps {
  mode?: EditorMode;
}

/** One fresh editor per address, so a save that moves to another address starts clean. */
export function TimetableEditorPage({ mode = "edit" }: TimetableEditorPageProps) {
  const location = useLocation();
  return (
    <WithParentSession>
      {(token) => <EditorBody key={`${location.pathname}?${location.search}`} mode={mode} token={token} />}
    </WithParentSession>
  );
}

function EditorBody({ mode, token }: { mode: EditorMode; token: string }) {
  const state = useParentTimetableEditor(mode, token);
  const [discardOpen, setDiscardOpen] = useState(false);

  return (
    <main
      className="mx-auto flex max-w-7xl flex-col gap-5 p-6"
      data-testid="timetable-editor"
      data-mode={state.copy ? "copy" : mode}
    >
      <EditorHead state={state} onBack={() => (state.unsaved ? setDiscardOpen(true) : state.discard())} />
      <DraftNotice notice={state.draftNotice} />
      <ImportVersionBanner state={state} />
      <EditorDatesCard state={state} />
      <EditorGridCard state={state} />
      <EditorActions state={state} />

      {state.editor.renderCellDialog(state.suggestions)}

      <ConfirmDialog
        isOpen={discardOpen}
        title="Entwurf verwerfen?"
        message="Deine Änderungen an diesem Stundenplan sind noch nicht gespeichert."
        confirmLabel="Verwerfen"
        cancelLabel="Abbrechen"
        variant="danger"
        onConfirm={() => {
          setDiscardOpen(false);
          state.discard();
        }}
        onCancel={() => setDiscardOpen(false)}
      />
    </main>
  );
}
