// The `weather.daily-advice` widget: the day's advice: umbrella, sun cream, pollen, warnings.
import { Umbrella } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "weather.daily-advice",
  category: "Info",
  order: 30,
  icon: Umbrella,
  load: () => import("../weather/WeatherWidgets"),
  exportName: "WeatherDailyAdviceWidget",
  loadingLabel: "Tageshinweise werden geladen.",
  form: "DailyAdviceSettingsForm",
  autoHeight: "never",
});
