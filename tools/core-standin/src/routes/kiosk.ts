// Route reports of the kiosk page.
import { KioskRouteInput, singleEnvelope } from "@pellora/contracts";

import { parseBody, type Route } from "../router";

export const kioskRoutes: Route[] = [
  {
    method: "PUT",
    pattern: /^\/kiosk\/route$/,
    token: "none",
    schema: singleEnvelope(KioskRouteInput),
    handle: ({ body, state }) => {
      const { route } = parseBody(KioskRouteInput, body);
      state.routeReports.push(route);
      return { data: { route } };
    },
  },
];
