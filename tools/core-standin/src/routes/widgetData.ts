// What each widget type shows, computed when a board is served: one builder per widget type;
// a type without one keeps the render data it has.
import type { DashboardLayout, Widget, WidgetType } from "@pellora/contracts";

import type { ApiState } from "../state";
import { footballRenderData } from "./football";
import { dailyAdviceRenderData, rainRadarRenderData, weatherRenderData } from "./forecast";
import { notesBoardRenderData } from "./notes";
import { starsSummaryRenderData } from "./stars";

type Builder = (state: ApiState, settings: Record<string, unknown>) => object;

const BUILDERS: Partial<Record<WidgetType, Builder>> = {
  "weather.today-hourly": weatherRenderData,
  "weather.multi-day": weatherRenderData,
  "weather.daily-advice": dailyAdviceRenderData,
  "weather.rain-radar": rainRadarRenderData,
  "football.matches": footballRenderData,
  "notes.board": notesBoardRenderData,
  "stars.summary": starsSummaryRenderData,
};

/** `widgets` with their render data as of now. */
export function withRenderData(state: ApiState, widgets: readonly Widget[]): Widget[] {
  return widgets.map((widget) => {
    const build = BUILDERS[widget.widgetType];
    return build ? { ...widget, renderData: build(state, widget.settings) as Widget["renderData"] } : widget;
  });
}

/** A layout as answered: its widgets with their render data as of now; the stored layout stays as it is. */
export function withLayoutRenderData(state: ApiState, layout: DashboardLayout): DashboardLayout {
  return { ...layout, widgets: withRenderData(state, layout.widgets) };
}
