// What the front end knows of each widget type: its place in the catalogue, its icon, its
// component (loaded on first use), its settings form and checks, and how its height is found.
import type { Widget, WidgetType } from "@pellora/contracts";
import {
  BookOpen,
  CalendarClock,
  CalendarDays,
  CalendarRange,
  CloudRain,
  CloudSun,
  ListChecks,
  type LucideIcon,
  ShieldCheck,
  SquareCheckBig,
  Star,
  StickyNote,
  Sun,
  Table,
  Trophy,
  Umbrella,
  Utensils,
} from "lucide-react";
import { type ComponentType, lazy } from "react";

import { settingsFormFor } from "./settings/settingsForms";
import {
  normalizeTimetableDraft,
  type SettingsCheck,
  settingsCheckFor,
  type SettingsDraft,
  validateWidgetTitle,
  type WidgetSettingsData,
} from "./settingsRules";

export type WidgetCategory = "Heute" | "Eltern" | "Mitteilungen" | "Planung" | "Info";
export const WIDGET_CATEGORIES: readonly WidgetCategory[] = ["Heute", "Eltern", "Mitteilungen", "Planung", "Info"];

export interface WidgetComponentProps {
  widget: Widget;
}
export interface WidgetSettingsFormProps {
  widget: Widget;
  settingsDraft: SettingsDraft;
  /** Merges the given fields into the draft (shallowly). */
  updateSettingsDraft: (patch: SettingsDraft) => void;
}

export interface WidgetDefinition {
  type: WidgetType;
  category: WidgetCategory;
  order: number;
  icon: LucideIcon;
  Component: ComponentType<WidgetComponentProps>;
  loadingLabel: string;
  SettingsComponent: ComponentType<WidgetSettingsFormProps>;
  validateSettingsDraft: SettingsCheck;
  isAutoHeight: (widget: Widget) => boolean;
  normalizeSettingsDraft?: (draft: SettingsDraft, data: WidgetSettingsData | null | undefined) => SettingsDraft;
}

type WidgetModule = Record<string, unknown>;

/**
 * A component that loads `exportName` of the module `load` gives on first use and keeps it.
 * A module without that export fails the load with "Widget export <name> not found".
 */
export function lazyWidget<P extends object>(load: () => Promise<WidgetModule>, exportName: string): ComponentType<P> {
  return lazy(async () => {
    const module = await load();
    const component = module[exportName];
    if (typeof component !== "function" && (typeof component !== "object" || component === null)) {
      throw new Error(`Widget export ${exportName} not found`);
    }
    return { default: component as ComponentType<P> };
  });
}

const adjustHeight = (whenAbsent: boolean) => (widget: Widget) => {
  const value = (widget.settings as Record<string, unknown>).adjustHeight;
  return value === undefined ? whenAbsent : value === true;
};
const always = () => true;
const never = () => false;

const tasks = () => import("./tasks.today/TasksTodayWidget");
const routines = () => import("./routines.today/RoutinesTodayWidget");
const verifications = () => import("./parent.verifications/ParentVerificationsWidget");
const weather = () => import("./weather/WeatherWidgets");
const radar = () => import("./weather.rain-radar/RainRadarWidget");
const football = () => import("./football.matches/FootballWidget");
const notes = () => import("./notes.board/NotesBoardWidget");
const stars = () => import("./stars.summary/StarsSummaryWidget");

type Entry = [
  WidgetType,
  WidgetCategory,
  number,
  LucideIcon,
  () => Promise<WidgetModule>,
  string,
  string,
  (w: Widget) => boolean,
];

const ENTRIES: readonly Entry[] = [
  ["tasks.today", "Heute", 10, SquareCheckBig, tasks, "TasksTodayWidget", "Aufgaben werden geladen.", always],
  ["routines.today", "Heute", 20, ListChecks, routines, "RoutinesTodayWidget", "Routinen werden geladen.", always],
  [
    "parent.verifications",
    "Eltern",
    10,
    ShieldCheck,
    verifications,
    "ParentVerificationsWidget",
    "Bestätigungen werden geladen.",
    adjustHeight(true),
  ],
  [
    "notes.board",
    "Mitteilungen",
    10,
    StickyNote,
    notes,
    "NotesBoardWidget",
    "Notizen werden geladen.",
    adjustHeight(false),
  ],
  [
    "calendar.agenda",
    "Planung",
    10,
    CalendarClock,
    () => import("./calendar.agenda/CalendarAgendaWidget"),
    "CalendarAgendaWidget",
    "Kalender wird geladen.",
    adjustHeight(false),
  ],
  [
    "calendar.view",
    "Planung",
    20,
    CalendarDays,
    () => import("./calendar.view/CalendarViewWidget"),
    "CalendarViewWidget",
    "Kalenderansicht wird geladen.",
    adjustHeight(false),
  ],
  [
    "timetable.view",
    "Planung",
    30,
    Table,
    () => import("../timetable/TimetableWidget"),
    "TimetableWidget",
    "Stundenplan wird geladen.",
    never,
  ],
  [
    "timetable.webuntis",
    "Planung",
    35,
    CalendarRange,
    () => import("../timetable/webuntis/WebuntisTimetableWidget"),
    "WebuntisTimetableWidget",
    "Stundenplan wird geladen.",
    adjustHeight(false),
  ],
  [
    "library.loans",
    "Planung",
    36,
    BookOpen,
    () => import("./library.loans/LibraryLoansWidget"),
    "LibraryLoansWidget",
    "Büchereiausleihen werden geladen.",
    adjustHeight(true),
  ],
  [
    "canteen.pca",
    "Planung",
    37,
    Utensils,
    () => import("./canteen.pca/PcaCanteenWidget"),
    "PcaCanteenWidget",
    "PCA-Kantinenbuchungen werden geladen.",
    adjustHeight(true),
  ],
  ["weather.today-hourly", "Info", 10, Sun, weather, "WeatherTodayWidget", "Wetter wird geladen.", never],
  ["weather.multi-day", "Info", 20, CloudSun, weather, "WeatherForecastWidget", "Wettervorschau wird geladen.", never],
  [
    "weather.daily-advice",
    "Info",
    30,
    Umbrella,
    weather,
    "WeatherDailyAdviceWidget",
    "Tageshinweise werden geladen.",
    never,
  ],
  ["weather.rain-radar", "Info", 40, CloudRain, radar, "RainRadarWidget", "Regenradar wird geladen.", never],
  ["football.matches", "Info", 50, Trophy, football, "FootballWidget", "Fussball wird geladen.", adjustHeight(false)],
  ["stars.summary", "Heute", 30, Star, stars, "StarsSummaryWidget", "Sterne werden geladen.", adjustHeight(true)],
];

export const widgetRegistry: readonly WidgetDefinition[] = ENTRIES.map(
  ([type, category, order, icon, load, exportName, loadingLabel, isAutoHeight]) => ({
    type,
    category,
    order,
    icon,
    Component: lazyWidget<WidgetComponentProps>(load, exportName),
    loadingLabel,
    SettingsComponent: settingsFormFor(type),
    validateSettingsDraft: settingsCheckFor(type),
    isAutoHeight,
    ...(type === "timetable.view" ? { normalizeSettingsDraft: normalizeTimetableDraft } : {}),
  }),
);

const byType = new Map<string, WidgetDefinition>(widgetRegistry.map((d) => [d.type, d]));

/** The 16 definitions in registry order. */
export function listWidgetDefinitions(): readonly WidgetDefinition[] {
  return widgetRegistry;
}

export function getWidgetDefinition(type: string): WidgetDefinition | undefined {
  return byType.get(type);
}

export function isAutoHeightWidget(widget: Widget): boolean {
  return getWidgetDefinition(widget.widgetType)?.isAutoHeight(widget) ?? false;
}

export function validateWidgetSettings(
  widget: Widget,
  title: string,
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
): string | undefined {
  const definition = getWidgetDefinition(widget.widgetType);
  return definition ? definition.validateSettingsDraft(title, draft, data) : validateWidgetTitle(title);
}

export function normalizeWidgetSettings(
  widget: Widget,
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
): SettingsDraft {
  return getWidgetDefinition(widget.widgetType)?.normalizeSettingsDraft?.(draft, data) ?? draft;
}

export function widgetIcon(type: string): LucideIcon {
  return getWidgetDefinition(type)?.icon ?? CloudSun;
}
