// Every /api/v1 route of the stand-in, gathered from one file per area.
import type { Route } from "../router";
import { authRoutes } from "./auth";
import { boardRoutes } from "./board";
import { calendarRoutes } from "./calendar";
import { faceRoutes } from "./faces";
import { hardwareRoutes } from "./hardware";
import { kioskRoutes } from "./kiosk";
import { passkeyRoutes } from "./passkeys";
import { peopleRoutes } from "./people";
import { setupRoutes } from "./setup";
import { systemRoutes } from "./system";
import { taskRoutes } from "./tasks";
import { timetableRoutes } from "./timetables";

export const allRoutes: readonly Route[] = [
  ...setupRoutes,
  ...peopleRoutes,
  ...kioskRoutes,
  ...authRoutes,
  ...passkeyRoutes,
  ...boardRoutes,
  ...taskRoutes,
  ...calendarRoutes,
  ...timetableRoutes,
  ...systemRoutes,
  ...hardwareRoutes,
  ...faceRoutes,
];
