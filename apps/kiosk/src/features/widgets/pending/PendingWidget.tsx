// The card a widget type shows until its own component has been built.
import { Hourglass } from "lucide-react";

import type { WidgetComponentProps } from "../registry";

export function PendingWidget({ widget }: WidgetComponentProps) {
  return (
    <div
      className="flex items-center gap-3 rounded-2xl bg-slate-50 p-4 text-slate-600"
      data-testid={`widget-pending-${widget.id}`}
    >
      <Hourglass aria-hidden="true" className="size-6 shrink-0 text-slate-400" />
      <p className="m-0 text-base">Dieses Widget ist noch in Arbeit.</p>
    </div>
  );
}

export {
  PendingWidget as FootballWidget,
  PendingWidget as NotesBoardWidget,
  PendingWidget as ParentVerificationsWidget,
  PendingWidget as RainRadarWidget,
  PendingWidget as RoutinesTodayWidget,
  PendingWidget as StarsSummaryWidget,
  PendingWidget as TasksTodayWidget,
  PendingWidget as WeatherDailyAdviceWidget,
  PendingWidget as WeatherForecastWidget,
  PendingWidget as WeatherTodayWidget,
};
