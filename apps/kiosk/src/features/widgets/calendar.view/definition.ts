// The `calendar.view` widget: a day, week or month of the calendars.
import { CalendarDays } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "calendar.view",
  category: "Planung",
  order: 20,
  icon: CalendarDays,
  load: () => import("./CalendarViewWidget"),
  exportName: "CalendarViewWidget",
  loadingLabel: "Kalenderansicht wird geladen.",
  form: "CalendarSettingsForm",
  autoHeight: "adjustHeight",
});
