// What the core computes for a widget when it serves a board: the widget's `renderData`, by type.
// The calendar, timetable and school-account types come from widgetContent.ts; types without an
// entry in either keep what they have (null: nothing to show yet).
import type { DashboardScope, Widget, WidgetType } from "@pellora/contracts";

import type { ApiState } from "../state";
import { parentVerificationsRenderData, routinesTodayRenderData } from "./routines";
import { tasksTodayRenderData } from "./tasks";
import { withWidgetContent } from "./widgetContent";

type RenderDataOf = (state: ApiState, userId: string | null) => Record<string, unknown>;

const RENDER_DATA: Partial<Record<WidgetType, RenderDataOf>> = {
  "tasks.today": (state, userId) => ({ ...tasksTodayRenderData(state, userId, new Date(state.now())) }),
  "routines.today": (state, userId) => ({ ...routinesTodayRenderData(state, userId) }),
  "parent.verifications": (state) => ({ ...parentVerificationsRenderData(state) }),
};

/** The widgets of a board with their contents computed now. */
export function withRenderData(state: ApiState, scope: DashboardScope, widgets: readonly Widget[]): Widget[] {
  const userId = scope.type === "USER" ? scope.userId : null;
  return widgets.map((widget) => {
    const compute = RENDER_DATA[widget.widgetType];
    return compute ? { ...widget, renderData: compute(state, userId) } : withWidgetContent(state, scope, widget);
  });
}
