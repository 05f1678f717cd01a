// The `notes.board` widget: short notes for the whole family.
import { StickyNote } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "notes.board",
  category: "Mitteilungen",
  order: 10,
  icon: StickyNote,
  load: () => import("./NotesBoardWidget"),
  exportName: "NotesBoardWidget",
  loadingLabel: "Notizen werden geladen.",
  form: "NotesSettingsForm",
  autoHeight: "adjustHeight",
});
