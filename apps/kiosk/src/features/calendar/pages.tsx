// The calendar pages (the family calendar and the parent area's calendar management) by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const FamilyCalendarPage = lazyPart(() =>
  import("./FamilyCalendarPage").then((m) => ({ default: m.FamilyCalendarPage })),
);

const CalendarManagementPage = lazyPart(() =>
  import("./manage/CalendarManagementPage").then((m) => ({ default: m.CalendarManagementPage })),
);
const CalendarFormPage = lazyPart(() =>
  import("./manage/CalendarFormPage").then((m) => ({ default: m.CalendarFormPage })),
);
const CalendarDetailPage = lazyPart(() =>
  import("./manage/CalendarDetailPage").then((m) => ({ default: m.CalendarDetailPage })),
);

export const calendarPages: Record<string, ComponentType> = {
  calendar: FamilyCalendarPage,
  "calendar-admin": CalendarManagementPage,
  "calendar-editor-new": CalendarFormPage,
  "calendar-editor": CalendarFormPage,
  "calendar-view": CalendarDetailPage,
};
