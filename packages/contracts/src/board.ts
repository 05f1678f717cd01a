// Records of the family and personal boards: widgets, their grid cells, layouts and the widget
// catalogue.
//
// A widget is read through the records of its type (widgetRecords.ts): a type that is not one of
// them, or settings or content that do not fit them, make the whole record invalid. The front end
// reads the boards' answers with `BoardWidget`, which keeps a widget whose content does not fit
// and marks it, so that one widget's content cannot take the whole board down.
import { z } from "zod/mini";

import { Id, wholeNumber } from "./blocks";
import { CalendarEvent } from "./calendar";
import { Profile, User } from "./people";
import { RoutineInstance } from "./routines";
import { Task } from "./tasks";
import { WIDGET_RECORDS, WIDGET_TYPES, type WidgetRecords, widgetSettingsRecord, WidgetType } from "./widgetRecords";

const whole = (min: number) => z.number().check(z.int(), z.minimum(min));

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

/** A settings record as the core sent it, whatever its type. */
export const WidgetSettings = z.looseObject({});
export type WidgetSettings = z.infer<typeof WidgetSettings>;

/** What every widget has, whatever its type. */
const widgetCommon = {
  id: Id,
  layoutId: Id,
  title: z.string().check(z.minLength(1)),
  position: WidgetPosition,
  enabled: z.boolean(),
  status: WidgetStatus,
  createdAt: z.string(),
  updatedAt: z.string(),
};

/** The record of a widget of type `T`: the common part and that type's settings and content. */
type WidgetRecordOf<T extends WidgetType> = T extends WidgetType
  ? z.ZodMiniObject<
      typeof widgetCommon & {
        widgetType: z.ZodMiniLiteral<T>;
        settings: WidgetRecords[T]["settings"];
        renderData: z.ZodMiniNullable<WidgetRecords[T]["renderData"]>;
      }
    >
  : never;

const widgetRecordOf = (type: WidgetType) =>
  z.object({
    ...widgetCommon,
    widgetType: z.literal(type),
    settings: WIDGET_RECORDS[type].settings,
    /** Computed by the core; null while it has nothing to show. */
    renderData: z.nullable(WIDGET_RECORDS[type].renderData),
  });

/** A widget of any type, told apart by `widgetType`. */
export const Widget = z.discriminatedUnion(
  "widgetType",
  WIDGET_TYPES.map(widgetRecordOf) as unknown as [WidgetRecordOf<WidgetType>, ...WidgetRecordOf<WidgetType>[]],
);
export type Widget = z.infer<typeof Widget>;
type WidgetsByType = { [T in WidgetType]: z.output<WidgetRecordOf<T>> };
/** A widget of type `T` (or of any of the types `T` names), its settings and content read. */
export type WidgetOf<T extends WidgetType> = WidgetsByType[T];

/** A widget as a board reads it: marked `unreadable` (its content then null) when its content did not fit its type. */
export type BoardWidget = Widget & { readonly unreadable?: true };

/** A widget's common part and settings checked; its content taken as sent, read on its own afterwards. */
const widgetFrameOf = (type: WidgetType) =>
  z.object({
    ...widgetCommon,
    widgetType: z.literal(type),
    settings: WIDGET_RECORDS[type].settings,
    renderData: z.unknown(),
  });

const WidgetFrame = z.discriminatedUnion(
  "widgetType",
  WIDGET_TYPES.map(widgetFrameOf) as unknown as [
    ReturnType<typeof widgetFrameOf>,
    ...ReturnType<typeof widgetFrameOf>[],
  ],
);

/**
 * A widget of a board's answer. Its common part, its type and its settings are checked as in
 * `Widget`, and a mismatch there still fails the whole answer. Content that does not fit the
 * type's record fails only this widget: it is kept with `renderData` null and marked
 * `unreadable`, and the board shows it as a widget that could not be loaded.
 */
export const BoardWidget = z.pipe(
  WidgetFrame,
  z.transform((frame): BoardWidget => {
    if (frame.renderData === null) return { ...frame, renderData: null } as BoardWidget;
    const record: z.ZodMiniType = WIDGET_RECORDS[frame.widgetType].renderData;
    const content = record.safeParse(frame.renderData);
    const read = content.success ? { renderData: content.data } : { renderData: null, unreadable: true };
    return { ...frame, ...read } as BoardWidget;
  }),
);

/** Whether a board's widget is marked as one whose content did not fit its type. */
export const isUnreadableWidget = (widget: Widget): boolean => (widget as BoardWidget).unreadable === true;

/**
 * A widget as the core keeps it, before its type's records read it: the settings as stored (a
 * field may be missing) and the content as computed. Only the core's side uses it.
 */
export type StoredWidget = z.infer<z.ZodMiniObject<typeof widgetCommon>> & {
  widgetType: WidgetType;
  settings: Record<string, unknown>;
  renderData: object | null;
};

export const DashboardLayout = z.object({
  id: Id,
  familyId: Id,
  scope: DashboardScope,
  status: z.enum(["PUBLISHED", "DRAFT"]),
  version: whole(1),
  widgets: z.array(Widget),
  createdAt: z.string(),
  updatedAt: z.string(),
  publishedAt: z.nullable(z.string()),
});
export type DashboardLayout = z.infer<typeof DashboardLayout>;

/** A layout as the front end reads it: each widget through `BoardWidget`. */
export const DashboardLayoutRead = z.extend(DashboardLayout, { widgets: z.array(BoardWidget) });

/** A layout as the core keeps it, with its widgets as stored. */
export type StoredDashboardLayout = Omit<DashboardLayout, "widgets"> & { widgets: StoredWidget[] };

/** The paths of the fields of `sent` that reading it through its record dropped, at any depth. */
function unknownFieldPaths(sent: unknown, read: unknown, path: PropertyKey[] = []): PropertyKey[][] {
  const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;
  if (!isRecord(sent) || !isRecord(read) || Array.isArray(sent) !== Array.isArray(read)) return [];
  return Object.keys(sent).flatMap((key) =>
    Object.hasOwn(read, key) ? unknownFieldPaths(sent[key], read[key], [...path, key]) : [[...path, key]],
  );
}

/**
 * An entry of the widget catalogue. Its `defaultSettings` must be a settings record of its type,
 * with no field that record does not know; otherwise the entry, and with it the whole answer,
 * is refused, as a widget's settings are.
 */
export const WidgetCatalogItem = z
  .object({
    widgetType: WidgetType,
    title: z.string(),
    description: z.string(),
    defaultPosition: WidgetPosition,
    supportedScopes: z.array(z.enum(["FAMILY", "USER"])).check(z.minLength(1)),
    defaultSettings: WidgetSettings,
  })
  .check(
    z.superRefine((item, ctx) => {
      const record = widgetSettingsRecord(item.widgetType);
      if (!record) return;
      const read = record.safeParse(item.defaultSettings);
      const problems: { path: PropertyKey[]; message: string }[] = read.success
        ? unknownFieldPaths(item.defaultSettings, read.data).map((path) => ({ path, message: "Unbekanntes Feld" }))
        : read.error.issues;
      for (const { path, message } of problems) {
        ctx.addIssue({ code: "custom", path: ["defaultSettings", ...path], message, input: item.defaultSettings });
      }
    }),
  );
export type WidgetCatalogItem = z.infer<typeof WidgetCatalogItem>;

const DayCount = z.object({ completed: whole(0), total: whole(0) });

/** A person's page: greeting, today and tomorrow, the published board and the day's counts. */
export const PersonalDashboard = z.looseObject({
  user: User,
  date: z.optional(z.string()),
  greeting: z.optional(z.string()),
  eventsToday: z.optional(z.array(CalendarEvent)),
  tasksToday: z.optional(z.array(Task)),
  routinesToday: z.optional(z.array(RoutineInstance)),
  widgets: z.optional(z.array(Widget)),
  tomorrow: z.optional(
    z.object({ events: z.array(CalendarEvent), tasks: z.array(Task), routines: z.array(RoutineInstance) }),
  ),
  summary: z.optional(z.object({ tasks: DayCount, routines: DayCount })),
});
export type PersonalDashboard = z.infer<typeof PersonalDashboard>;

/** A person's page as the front end reads it: each widget through `BoardWidget`. */
export const PersonalDashboardRead = z.extend(PersonalDashboard, { widgets: z.optional(z.array(BoardWidget)) });

/** The family's home: today's and the coming family events, the open family tasks, the people and their stars. */
export const FamilyDashboard = z.looseObject({
  date: z.string(),
  eventsToday: z.array(CalendarEvent),
  upcomingFamilyEvents: z.array(CalendarEvent),
  familyTasks: z.array(Task),
  profiles: z.array(Profile),
  starTotals: z.array(
    z.object({ userId: z.string(), total: wholeNumber(0), today: wholeNumber(0), week: wholeNumber(0) }),
  ),
  widgets: z.optional(z.array(Widget)),
  summary: z.object({
    activeProfiles: wholeNumber(0),
    openFamilyTasks: wholeNumber(0),
    profileTimeoutSeconds: wholeNumber(1),
  }),
});
export type FamilyDashboard = z.infer<typeof FamilyDashboard>;

/** The family's home as the front end reads it: each widget through `BoardWidget`. */
export const FamilyDashboardRead = z.extend(FamilyDashboard, { widgets: z.optional(z.array(BoardWidget)) });
