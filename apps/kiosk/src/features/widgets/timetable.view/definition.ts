// The `timetable.view` widget: a child's timetable.
import { Table } from "lucide-react";

import { loadTimetableWidget } from "../../timetable";
import { defineWidget } from "../defineWidget";
import type { SettingsDraft, WidgetSettingsData } from "../types";

/** A timetable widget's draft names a timetable that exists, where there is one. */
export function normalizeTimetableDraft(
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
): SettingsDraft {
  const first = data?.timetables[0];
  if (!first) return draft;
  const id = draft.timetableId;
  const known = typeof id === "string" && data.timetables.some((t) => t.timetable.id === id);
  return known ? draft : { ...draft, timetableId: first.timetable.id };
}

export const definition = defineWidget({
  type: "timetable.view",
  category: "Planung",
  order: 30,
  icon: Table,
  load: loadTimetableWidget,
  exportName: "TimetableWidget",
  loadingLabel: "Stundenplan wird geladen.",
  form: "TimetableSettingsForm",
  autoHeight: "never",
  draftRules: [(_draft, data) => (data && data.timetables.length === 0 ? "Kein Stundenplan verfügbar." : undefined)],
  normalizeSettingsDraft: normalizeTimetableDraft,
});
