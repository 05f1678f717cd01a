// What the front end knows of each widget type, one definition per type (each in its own folder):
// its place in the catalogue, its icon, its component (loaded on first use), its settings form and
// records, and how its height is found.
import type { Widget } from "@pellora/contracts";
import { CloudSun, type LucideIcon } from "lucide-react";

import { definition as calendarAgenda } from "./calendar.agenda/definition";
import { definition as calendarView } from "./calendar.view/definition";
import { definition as canteen } from "./canteen.pca/definition";
import { validateWidgetTitle } from "./defineWidget";
import { definition as football } from "./football.matches/definition";
import { definition as library } from "./library.loans/definition";
import { definition as notes } from "./notes.board/definition";
import { definition as verifications } from "./parent.verifications/definition";
import { definition as routines } from "./routines.today/definition";
import { definition as stars } from "./stars.summary/definition";
import { definition as tasks } from "./tasks.today/definition";
import { definition as timetable } from "./timetable.view/definition";
import { definition as webuntis } from "./timetable.webuntis/definition";
import type { SettingsDraft, WidgetCategory, WidgetDefinition, WidgetSettingsData } from "./types";
import { definition as dailyAdvice } from "./weather.daily-advice/definition";
import { definition as weatherForecast } from "./weather.multi-day/definition";
import { definition as rainRadar } from "./weather.rain-radar/definition";
import { definition as weatherToday } from "./weather.today-hourly/definition";

export { lazyWidget } from "./defineWidget";
export type { WidgetCategory, WidgetComponentProps, WidgetDefinition, WidgetSettingsFormProps } from "./types";

export const WIDGET_CATEGORIES: readonly WidgetCategory[] = ["Heute", "Eltern", "Mitteilungen", "Planung", "Info"];

/** The 16 types in registry order. */
export const widgetRegistry: readonly WidgetDefinition[] = [
  tasks,
  routines,
  verifications,
  notes,
  calendarAgenda,
  calendarView,
  timetable,
  webuntis,
  library,
  canteen,
  weatherToday,
  weatherForecast,
  dailyAdvice,
  rainRadar,
  football,
  stars,
];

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
