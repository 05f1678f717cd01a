// The `timetable.webuntis` widget: the timetable with its changes from WebUntis.
import { CalendarRange } from "lucide-react";

import { loadWebuntisTimetableWidget } from "../../timetable";
import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "timetable.webuntis",
  category: "Planung",
  order: 35,
  icon: CalendarRange,
  load: loadWebuntisTimetableWidget,
  exportName: "WebuntisTimetableWidget",
  loadingLabel: "Stundenplan wird geladen.",
  form: "WebuntisSettingsForm",
  autoHeight: "adjustHeight",
});
