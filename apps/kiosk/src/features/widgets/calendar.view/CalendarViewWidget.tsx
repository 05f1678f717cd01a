// The calendar view widget: the content's events in the calendar view, in the mode the widget's
// settings give, opening the event dialog for a slot or an event.
import { CalendarRenderData, type CalendarViewMode } from "@pellora/contracts";
import { useState } from "react";

import { mergeClasses } from "../../../ui";
import { CalendarView } from "../../calendar";
import type { CalendarWidgetRecord } from "../calendar.agenda/CalendarAgendaWidget";
import { NewEventButton } from "../calendar/NewEventButton";
import { useWidgetEventDialog } from "../calendar/useWidgetEventDialog";
import { WidgetNote } from "../widgetParts";

const EMPTY: CalendarRenderData = { calendars: [], events: [], generatedAt: "" };

/** The setting's mode: DAY, WEEK or MONTH, WEEK when unset or unknown. */
export function defaultViewMode(settings: unknown): CalendarViewMode {
  const value = (typeof settings === "object" && settings !== null ? settings : {}) as Record<string, unknown>;
  const mode = value.defaultViewMode;
  return mode === "DAY" || mode === "MONTH" ? mode : "WEEK";
}

export function CalendarViewWidget({ widget, now }: { widget: CalendarWidgetRecord; now?: Date }) {
  const hasContent = widget.renderData !== null && widget.renderData !== undefined;
  const data = hasContent ? CalendarRenderData.parse(widget.renderData) : EMPTY;
  const dialog = useWidgetEventDialog(data.calendars);
  const settingMode = defaultViewMode(widget.settings);
  // The mode goes back to the setting whenever the widget or that setting changes.
  const modeKey = `${widget.id}:${settingMode}`;
  const [view, setView] = useState<{ key: string; mode: CalendarViewMode }>({ key: modeKey, mode: settingMode });
  const mode = view.key === modeKey ? view.mode : settingMode;
  const [date, setDate] = useState(() => now ?? new Date());
  if (!hasContent) return <WidgetNote>Kalender wird geladen.</WidgetNote>;
  const natural = (widget.settings as Record<string, unknown>).adjustHeight === true;

  return (
    <div className={mergeClasses("flex flex-col gap-2", natural ? "" : "h-full min-h-0")}>
      {dialog.canCreate ? <NewEventButton onClick={() => dialog.create(date)} /> : null}
      <div className={natural ? "" : "min-h-0 flex-1 overflow-auto"} data-testid="calendar-view-widget">
        <div className={natural ? "" : "min-w-[48rem]"}>
          <CalendarView
            events={data.events}
            mode={mode}
            date={date}
            canCreate={dialog.canCreate}
            canEdit={false}
            canDelete={false}
            stickyHeaders={!natural}
            compactEmptyRows
            onCreateEvent={dialog.create}
            onSelectEvent={dialog.open}
            onDateChange={setDate}
            onModeChange={(next) => setView({ key: modeKey, mode: next })}
          />
        </div>
      </div>
      {dialog.dialog}
    </div>
  );
}
