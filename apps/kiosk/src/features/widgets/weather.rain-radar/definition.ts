// The `weather.rain-radar` widget: rain around the home on a map.
import { CloudRain } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "weather.rain-radar",
  category: "Info",
  order: 40,
  icon: CloudRain,
  load: () => import("./RainRadarWidget"),
  exportName: "RainRadarWidget",
  loadingLabel: "Regenradar wird geladen.",
  form: "RainRadarSettingsForm",
  autoHeight: "never",
});
