// What the core computes for a widget when it serves a board: the widget's `renderData`, by type.
// Types without an entry take the content of widgetContent.ts (calendars, timetables, school
// accounts) or keep what they have (null: nothing to show yet).
import {
  type DashboardScope,
  readSettings,
  type StoredDashboardLayout,
  type StoredWidget,
  widgetSettingsRecord,
  type WidgetType,
} from "@pellora/contracts";

import type { ApiState } from "../state";
import { footballRenderData } from "./football";
import { dailyAdviceRenderData, rainRadarRenderData, weatherRenderData } from "./forecast";
import { notesBoardRenderData } from "./notes";
import { parentVerificationsRenderData, routinesTodayRenderData } from "./routines";
import { starsSummaryRenderData } from "./stars";
import { tasksTodayRenderData } from "./tasks";
import { withWidgetContent } from "./widgetContent";

/** The content of one widget on a board of `scope` (`userId`: the board's person, null for the family). */
type RenderDataOf = (state: ApiState, widget: StoredWidget, userId: string | null) => object;

const bySettings =
  (build: (state: ApiState, settings: Record<string, unknown>) => object): RenderDataOf =>
  (state, widget) =>
    build(state, widget.settings);

const RENDER_DATA: Partial<Record<WidgetType, RenderDataOf>> = {
  "tasks.today": (state, _widget, userId) => ({ ...tasksTodayRenderData(state, userId) }),
  "routines.today": (state, _widget, userId) => ({ ...routinesTodayRenderData(state, userId) }),
  "parent.verifications": (state) => ({ ...parentVerificationsRenderData(state) }),
  "weather.today-hourly": bySettings(weatherRenderData),
  "weather.multi-day": bySettings(weatherRenderData),
  "weather.daily-advice": bySettings(dailyAdviceRenderData),
  "weather.rain-radar": bySettings(rainRadarRenderData),
  "football.matches": bySettings(footballRenderData),
  "notes.board": bySettings(notesBoardRenderData),
  "stars.summary": bySettings(starsSummaryRenderData),
};

/**
 * The widgets of a board with their contents computed now. The contents follow the settings as
 * their record reads them (defaults for what is missing or out of bounds); the answer keeps the
 * settings as stored.
 */
export function withRenderData(
  state: ApiState,
  scope: DashboardScope,
  widgets: readonly StoredWidget[],
): StoredWidget[] {
  const userId = scope.type === "USER" ? scope.userId : null;
  return widgets.map((widget) => {
    const record = widgetSettingsRecord(widget.widgetType);
    const read = record ? { ...widget, settings: readSettings(record, widget.settings) } : widget;
    const compute = RENDER_DATA[widget.widgetType];
    return compute
      ? { ...widget, renderData: compute(state, read, userId) }
      : { ...withWidgetContent(state, scope, read), settings: widget.settings };
  });
}

/** A layout as answered: its widgets with their contents as of now; the stored layout stays as it is. */
export function withLayoutRenderData(state: ApiState, layout: StoredDashboardLayout): StoredDashboardLayout {
  return { ...layout, widgets: withRenderData(state, layout.scope, layout.widgets) };
}
