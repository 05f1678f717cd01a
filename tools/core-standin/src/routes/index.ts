// Every /api/v1 route of the stand-in, gathered from one file per area.
import type { Route } from "../router";
import { authRoutes } from "./auth";
import { boardRoutes } from "./board";
import { calendarRoutes } from "./calendar";
import { faceRoutes } from "./faces";
import { footballRoutes } from "./football";
import { googleCalendarRoutes } from "./googleCalendar";
import { hardwareRoutes } from "./hardware";
import { integrationRoutes } from "./integrations";
import { kioskRoutes } from "./kiosk";
import { noteRoutes } from "./notes";
import { passkeyRoutes } from "./passkeys";
import { peopleRoutes } from "./people";
import { profileRoutes } from "./profile";
import { routineRoutes } from "./routines";
import { routineTemplateRoutes } from "./routineTemplates";
import { setupRoutes } from "./setup";
import { systemRoutes } from "./system";
import { taskRoutes } from "./tasks";
import { timetableRoutes } from "./timetables";
import { weatherRoutes } from "./weather";

export const allRoutes: readonly Route[] = [
  ...setupRoutes,
  ...peopleRoutes,
  ...kioskRoutes,
  ...authRoutes,
  ...passkeyRoutes,
  ...boardRoutes,
  ...taskRoutes,
  ...routineRoutes,
  ...profileRoutes,
  ...calendarRoutes,
  ...googleCalendarRoutes,
  ...routineTemplateRoutes,
  ...timetableRoutes,
  ...integrationRoutes,
  ...weatherRoutes,
  ...noteRoutes,
  ...footballRoutes,
  ...systemRoutes,
  ...hardwareRoutes,
  ...faceRoutes,
];
