// The `routines.today` widget: today's routines, step by step.
import { ListChecks } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "routines.today",
  category: "Heute",
  order: 20,
  icon: ListChecks,
  load: () => import("./RoutinesTodayWidget"),
  exportName: "RoutinesTodayWidget",
  loadingLabel: "Routinen werden geladen.",
  form: "ShowCompletedSettingsForm",
  autoHeight: "always",
});
