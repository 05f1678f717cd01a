// Each widget type's two records: the settings the family gives it and the content the core
// computes for it (`renderData`). This is the one list of widget types: the board's records, the
// front end's registry and the stand-in's catalogue all follow it, in its order.
import { z } from "zod/mini";

import { FootballRenderData } from "./football";
import { NotesBoardRenderData } from "./notes";
import { ParentVerificationsRenderData, RoutinesTodayRenderData } from "./routines";
import { StarsSummaryRenderData } from "./stars";
import { TasksTodayRenderData } from "./tasks";
import { TimetableRenderData, WebuntisTimetableRenderData } from "./timetables";
import { DailyAdviceRenderData, RainRadarRenderData, WeatherRenderData } from "./weatherWidgets";
import { CalendarRenderData, LibraryLoansRenderData, PcaCanteenRenderData } from "./widgetContent";
import {
  CalendarAgendaSettings,
  CalendarViewSettings,
  FootballSettings,
  LibraryLoansSettings,
  NotesBoardSettings,
  ParentVerificationsSettings,
  PcaCanteenSettings,
  RainRadarSettings,
  RoutinesTodaySettings,
  StarsSummarySettings,
  TasksTodaySettings,
  TimetableSettings,
  WeatherDailyAdviceSettings,
  WeatherForecastSettings,
  WeatherTodaySettings,
  WebuntisTimetableSettings,
} from "./widgetSettings";

/** Every widget type, in the registry's order, with its settings and content records. */
export const WIDGET_RECORDS = {
  "tasks.today": { settings: TasksTodaySettings, renderData: TasksTodayRenderData },
  "routines.today": { settings: RoutinesTodaySettings, renderData: RoutinesTodayRenderData },
  "parent.verifications": { settings: ParentVerificationsSettings, renderData: ParentVerificationsRenderData },
  "notes.board": { settings: NotesBoardSettings, renderData: NotesBoardRenderData },
  "calendar.agenda": { settings: CalendarAgendaSettings, renderData: CalendarRenderData },
  "calendar.view": { settings: CalendarViewSettings, renderData: CalendarRenderData },
  "timetable.view": { settings: TimetableSettings, renderData: TimetableRenderData },
  "timetable.webuntis": { settings: WebuntisTimetableSettings, renderData: WebuntisTimetableRenderData },
  "library.loans": { settings: LibraryLoansSettings, renderData: LibraryLoansRenderData },
  "canteen.pca": { settings: PcaCanteenSettings, renderData: PcaCanteenRenderData },
  "weather.today-hourly": { settings: WeatherTodaySettings, renderData: WeatherRenderData },
  "weather.multi-day": { settings: WeatherForecastSettings, renderData: WeatherRenderData },
  "weather.daily-advice": { settings: WeatherDailyAdviceSettings, renderData: DailyAdviceRenderData },
  "weather.rain-radar": { settings: RainRadarSettings, renderData: RainRadarRenderData },
  "football.matches": { settings: FootballSettings, renderData: FootballRenderData },
  "stars.summary": { settings: StarsSummarySettings, renderData: StarsSummaryRenderData },
} satisfies Record<string, { settings: z.ZodMiniType<Record<string, unknown>>; renderData: z.ZodMiniType }>;

export type WidgetRecords = typeof WIDGET_RECORDS;
export type WidgetType = keyof WidgetRecords;

/** The type names in the registry's order. */
export const WIDGET_TYPES = Object.keys(WIDGET_RECORDS) as [WidgetType, ...WidgetType[]];
export const WidgetType = z.enum(WIDGET_TYPES);

/** The settings record of each type. */
export const WIDGET_SETTINGS_RECORDS = Object.fromEntries(
  WIDGET_TYPES.map((type) => [type, WIDGET_RECORDS[type].settings]),
) as { [T in WidgetType]: WidgetRecords[T]["settings"] };

export type WidgetSettingsType = WidgetType;

/** Every field of `type`'s settings at its default: a new widget's settings, and what a form shows for a field it lacks. */
export function widgetSettingsDefaults(type: WidgetType): Record<string, unknown> {
  return WIDGET_SETTINGS_RECORDS[type].parse({}) as Record<string, unknown>;
}

/** The settings of a widget of type `T` as read: every field present. */
export type WidgetSettingsOf<T extends WidgetType> = z.output<WidgetRecords[T]["settings"]>;
/** The content of a widget of type `T` as read. */
export type WidgetRenderDataOf<T extends WidgetType> = z.output<WidgetRecords[T]["renderData"]>;

/** The settings record of `type`, or undefined for a name that is no widget type. */
export function widgetSettingsRecord(type: string): z.ZodMiniType<Record<string, unknown>> | undefined {
  return Object.hasOwn(WIDGET_RECORDS, type) ? WIDGET_RECORDS[type as WidgetType].settings : undefined;
}
