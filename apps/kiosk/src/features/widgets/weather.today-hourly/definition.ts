// The `weather.today-hourly` widget: today's weather by the hour.
import { Sun } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "weather.today-hourly",
  category: "Info",
  order: 10,
  icon: Sun,
  load: () => import("../weather/WeatherWidgets"),
  exportName: "WeatherTodayWidget",
  loadingLabel: "Wetter wird geladen.",
  form: "WeatherSettingsForm",
  autoHeight: "never",
});
