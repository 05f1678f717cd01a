// The `tasks.today` widget: today's tasks to tick off.
import { SquareCheckBig } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "tasks.today",
  category: "Heute",
  order: 10,
  icon: SquareCheckBig,
  load: () => import("./TasksTodayWidget"),
  exportName: "TasksTodayWidget",
  loadingLabel: "Aufgaben werden geladen.",
  form: "ShowCompletedSettingsForm",
  autoHeight: "always",
});
