// The personal board.
import { PersonalDashboard, singleEnvelope } from "@pellora/contracts";

import { type Route } from "../router";
import { memberOf } from "./members";
import { tasksTodayRenderData } from "./tasks";

const today = () => new Date().toISOString().slice(0, 10);

export const boardRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/dashboard\/users\/([^/]+)$/,
    token: "optional",
    schema: singleEnvelope(PersonalDashboard),
    handle: ({ params, state }) => {
      const { user } = memberOf(state, params[0]!);
      const hour = Number(
        new Intl.DateTimeFormat("de-DE", {
          hour: "numeric",
          hourCycle: "h23",
          timeZone: state.data.family.timezone,
        }).format(new Date()),
      );
      const greeting = hour < 11 ? "Guten Morgen" : hour < 18 ? "Guten Tag" : "Guten Abend";
      const tasks = tasksTodayRenderData(state, user.id);
      return {
        data: {
          user,
          date: today(),
          greeting,
          eventsToday: [],
          tasksToday: tasks.tasks,
          routinesToday: [],
          widgets: [],
          tomorrow: { events: [], tasks: [], routines: [] },
          summary: { tasks: tasks.progress, routines: { completed: 0, total: 0 } },
        },
      };
    },
  },
];
