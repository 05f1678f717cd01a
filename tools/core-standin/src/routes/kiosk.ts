// Route reports of the kiosk page.
import { KioskRouteInput, singleEnvelope } from "@pellora/contracts";

import { ApiFailure, parseBody, type Route } from "../router";

/** The page's addresses are short; the stand-in keeps only the latest reports. */
const MAX_ROUTE_LENGTH = 2048;
export const KEPT_ROUTE_REPORTS = 50;

export const kioskRoutes: Route[] = [
  {
    method: "PUT",
    pattern: /^\/kiosk\/route$/,
    token: "none",
    schema: singleEnvelope(KioskRouteInput),
    handle: ({ body, state }) => {
      const { route } = parseBody(KioskRouteInput, body);
      if (route.length > MAX_ROUTE_LENGTH) {
        throw new ApiFailure(
          400,
          "VALIDATION_ERROR",
          `Die Adresse ist zu lang (höchstens ${MAX_ROUTE_LENGTH} Zeichen).`,
        );
      }
      state.routeReports.push(route);
      if (state.routeReports.length > KEPT_ROUTE_REPORTS) state.routeReports.shift();
      return { data: { route } };
    },
  },
];
