// The `parent.verifications` widget: what a parent is asked to confirm.
import { ShieldCheck } from "lucide-react";

import { defineWidget } from "../defineWidget";

export const definition = defineWidget({
  type: "parent.verifications",
  category: "Eltern",
  order: 10,
  icon: ShieldCheck,
  load: () => import("./ParentVerificationsWidget"),
  exportName: "ParentVerificationsWidget",
  loadingLabel: "Bestätigungen werden geladen.",
  form: "AdjustHeightSettingsForm",
  autoHeight: "adjustHeight",
});
