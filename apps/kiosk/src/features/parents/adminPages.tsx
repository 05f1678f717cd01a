// The parent area's task, routine and calendar pages by their page key in the route table,
// each loaded on first use.
import { type ComponentType, lazy } from "react";

const TaskListPage = lazy(() => import("./tasks/TaskListPage").then((m) => ({ default: m.TaskListPage })));
const TaskFormPage = lazy(() => import("./tasks/TaskFormPage").then((m) => ({ default: m.TaskFormPage })));
const RoutineTemplateListPage = lazy(() =>
  import("./routines/RoutineTemplateListPage").then((m) => ({ default: m.RoutineTemplateListPage })),
);
const RoutineTemplateFormPage = lazy(() =>
  import("./routines/RoutineTemplateFormPage").then((m) => ({ default: m.RoutineTemplateFormPage })),
);
const CalendarManagementPage = lazy(() =>
  import("./calendars/CalendarManagementPage").then((m) => ({ default: m.CalendarManagementPage })),
);
const CalendarFormPage = lazy(() =>
  import("./calendars/CalendarFormPage").then((m) => ({ default: m.CalendarFormPage })),
);
const CalendarDetailPage = lazy(() =>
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
