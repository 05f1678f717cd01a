// The parent area's task, routine and calendar pages by their page key in the route table,
// each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const TaskListPage = lazyPart(() => import("./tasks/TaskListPage").then((m) => ({ default: m.TaskListPage })));
const TaskFormPage = lazyPart(() => import("./tasks/TaskFormPage").then((m) => ({ default: m.TaskFormPage })));
const RoutineTemplateListPage = lazyPart(() =>
  import("./routines/RoutineTemplateListPage").then((m) => ({ default: m.RoutineTemplateListPage })),
);
const RoutineTemplateFormPage = lazyPart(() =>
  import("./routines/RoutineTemplateFormPage").then((m) => ({ default: m.RoutineTemplateFormPage })),
);
const CalendarManagementPage = lazyPart(() =>
  import("./calendars/CalendarManagementPage").then((m) => ({ default: m.CalendarManagementPage })),
);
const CalendarFormPage = lazyPart(() =>
  import("./calendars/CalendarFormPage").then((m) => ({ default: m.CalendarFormPage })),
);
const CalendarDetailPage = lazyPart(() =>
  import("./calendars/CalendarDetailPage").then((m) => ({ default: m.CalendarDetailPage })),
);

export const parentAdminPages: Record<string, ComponentType> = {
  tasks: TaskListPage,
  "task-editor-new": TaskFormPage,
  "task-editor": TaskFormPage,
  routines: RoutineTemplateListPage,
  "routine-editor-new": RoutineTemplateFormPage,
  "routine-editor": RoutineTemplateFormPage,
  "calendar-admin": CalendarManagementPage,
  "calendar-editor-new": CalendarFormPage,
  "calendar-editor": CalendarFormPage,
  "calendar-view": CalendarDetailPage,
};
