// The `library.loans` widget: the library's loans and their return dates.
import { BookOpen } from "lucide-react";

import { defineWidget, nonEmptyList } from "../defineWidget";

export const definition = defineWidget({
  type: "library.loans",
  category: "Planung",
  order: 36,
  icon: BookOpen,
  load: () => import("./LibraryLoansWidget"),
  exportName: "LibraryLoansWidget",
  loadingLabel: "Büchereiausleihen werden geladen.",
  form: "LibrarySettingsForm",
  autoHeight: "adjustHeight",
  draftRules: [nonEmptyList("accountIds", "Bitte mindestens einen LMSCloud-Ausweis auswählen.")],
});
