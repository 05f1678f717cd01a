// The `calendar.agenda` widget: the next events as a list.
import { CalendarClock } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "calendar.agenda",
  category: "Planung",
  order: 10,
  icon: CalendarClock,
  load: () => import("./CalendarAgendaWidget"),
  exportName: "CalendarAgendaWidget",
  loadingLabel: "Kalender wird geladen.",
  form: "CalendarSettingsForm",
  autoHeight: "adjustHeight",
});
