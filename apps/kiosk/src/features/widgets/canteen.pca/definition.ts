// The `canteen.pca` widget: the school canteen's reservations and bookings.
import { CANTEEN_MODE_MESSAGE } from "@pellora/contracts";
import { Utensils } from "lucide-react";

import { defineWidget, nonEmptyList } from "../defineWidget";

export const definition = defineWidget({
  type: "canteen.pca",
  category: "Planung",
  order: 37,
  icon: Utensils,
  load: () => import("./PcaCanteenWidget"),
  exportName: "PcaCanteenWidget",
  loadingLabel: "PCA-Kantinenbuchungen werden geladen.",
  form: "CanteenSettingsForm",
  autoHeight: "adjustHeight",
  // Saving needs a connection; the two switches are checked before the days, in the form's order.
  draftRules: [
    nonEmptyList("integrationIds", "Bitte mindestens eine PCA-Kantinenverbindung auswählen."),
    (draft) => (draft.showReservations === false && draft.showBookings === false ? CANTEEN_MODE_MESSAGE : undefined),
  ],
});
