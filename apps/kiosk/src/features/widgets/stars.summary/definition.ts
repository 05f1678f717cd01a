// The `stars.summary` widget: the stars the family has collected.
import { Star } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "stars.summary",
  category: "Heute",
  order: 30,
  icon: Star,
  load: () => import("./StarsSummaryWidget"),
  exportName: "StarsSummaryWidget",
  loadingLabel: "Sterne werden geladen.",
  form: "StarsSettingsForm",
  autoHeight: "adjustHeight",
});
