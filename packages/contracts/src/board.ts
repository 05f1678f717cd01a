// Records of the family and personal boards: widgets, their grid cells, layouts and the widget
// catalogue.
//
// Each widget type's settings and render records belong to that type's area. Until an area gives
// its records every field, a widget keeps the settings and render data the core sent for it.
import { z } from "zod";

import { Id } from "./blocks";
import { CalendarEvent } from "./calendar";
import { User } from "./people";
import { RoutineInstance } from "./routines";
import { Task } from "./tasks";

export const WIDGET_TYPES = [
  "tasks.today",
  "routines.today",
  "parent.verifications",
  "notes.board",
  "calendar.agenda",
  "calendar.view",
  "timetable.view",
  "timetable.webuntis",
  "library.loans",
  "canteen.pca",
  "weather.today-hourly",
  "weather.multi-day",
  "weather.daily-advice",
  "weather.rain-radar",
  "football.matches",
  "stars.summary",
] as const;
export const WidgetType = z.enum(WIDGET_TYPES);
export type WidgetType = z.infer<typeof WidgetType>;

const whole = (min: number) => z.number().int().min(min);

/** A widget's cell on the twelve-column grid. */
export const WidgetPosition = z.object({
  x: whole(0),
  y: whole(0),
  w: whole(1),
  h: whole(1),
  minW: whole(1),
  minH: whole(1),
});
export type WidgetPosition = z.infer<typeof WidgetPosition>;

export const WidgetStatus = z.enum(["READY", "STALE", "UNAVAILABLE", "CONFIG_REQUIRED"]);
export type WidgetStatus = z.infer<typeof WidgetStatus>;

export const DashboardScope = z.discriminatedUnion("type", [
  z.object({ type: z.literal("FAMILY") }),
  z.object({ type: z.literal("USER"), userId: Id }),
]);
export type DashboardScope = z.infer<typeof DashboardScope>;

/** The scope as one text: "FAMILY", or "USER:" and the person's id. */
export function dashboardScopeKey(scope: DashboardScope): string {
  return scope.type === "FAMILY" ? "FAMILY" : `USER:${scope.userId}`;
}

/** A widget type's settings record, as the core sent it. */
export const WidgetSettings = z.looseObject({});
export type WidgetSettings = z.infer<typeof WidgetSettings>;

export const Widget = z.object({
  id: Id,
  layoutId: Id,
  title: z.string().min(1),
  position: WidgetPosition,
  enabled: z.boolean(),
  status: WidgetStatus,
  createdAt: z.string(),
  updatedAt: z.string(),
  widgetType: WidgetType,
  settings: WidgetSettings,
  /** Computed by the core; null while it has nothing to show. */
  renderData: z.looseObject({}).nullable(),
});
export type Widget = z.infer<typeof Widget>;

export const DashboardLayout = z.object({
  id: Id,
  familyId: Id,
  scope: DashboardScope,
  status: z.enum(["PUBLISHED", "DRAFT"]),
  version: whole(1),
  widgets: z.array(Widget),
  createdAt: z.string(),
  updatedAt: z.string(),
  publishedAt: z.string().nullable(),
});
export type DashboardLayout = z.infer<typeof DashboardLayout>;

export const WidgetCatalogItem = z.object({
  widgetType: WidgetType,
  title: z.string(),
  description: z.string(),
  defaultPosition: WidgetPosition,
  supportedScopes: z.array(z.enum(["FAMILY", "USER"])).min(1),
  defaultSettings: WidgetSettings,
});
export type WidgetCatalogItem = z.infer<typeof WidgetCatalogItem>;

const DayCount = z.object({ completed: whole(0), total: whole(0) });

/** A person's page: greeting, today and tomorrow, the published board and the day's counts. */
export const PersonalDashboard = z.looseObject({
  user: User,
  date: z.string().optional(),
  greeting: z.string().optional(),
  eventsToday: z.array(CalendarEvent).optional(),
  tasksToday: z.array(Task).optional(),
  routinesToday: z.array(RoutineInstance).optional(),
  widgets: z.array(Widget).optional(),
  tomorrow: z
    .object({ events: z.array(CalendarEvent), tasks: z.array(Task), routines: z.array(RoutineInstance) })
    .optional(),
  summary: z.object({ tasks: DayCount, routines: DayCount }).optional(),
});
export type PersonalDashboard = z.infer<typeof PersonalDashboard>;

export const FamilyDashboard = z.looseObject({ widgets: z.array(Widget).optional() });
export type FamilyDashboard = z.infer<typeof FamilyDashboard>;
