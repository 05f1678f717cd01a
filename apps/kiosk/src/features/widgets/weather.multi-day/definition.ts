// The `weather.multi-day` widget: the weather of the next days.
import { CloudSun } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "weather.multi-day",
  category: "Info",
  order: 20,
  icon: CloudSun,
  load: () => import("../weather/WeatherWidgets"),
  exportName: "WeatherForecastWidget",
  loadingLabel: "Wettervorschau wird geladen.",
  form: "WeatherSettingsForm",
  autoHeight: "never",
});
