// The `football.matches` widget: the matches and results of the chosen leagues.
import { Trophy } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "football.matches",
  category: "Info",
  order: 50,
  icon: Trophy,
  load: () => import("./FootballWidget"),
  exportName: "FootballWidget",
  loadingLabel: "Fussball wird geladen.",
  form: "FootballSettingsForm",
  autoHeight: "adjustHeight",
});
