// Every /api/v1 route of the stand-in, gathered from one file per area.
import type { Route } from "../router";
import { authRoutes } from "./auth";
import { boardRoutes } from "./board";
import { kioskRoutes } from "./kiosk";
import { peopleRoutes } from "./people";
import { setupRoutes } from "./setup";
import { timetableRoutes } from "./timetables";

export const allRoutes: readonly Route[] = [
  ...setupRoutes,
  ...peopleRoutes,
  ...kioskRoutes,
  ...authRoutes,
  ...boardRoutes,
  ...timetableRoutes,
];
