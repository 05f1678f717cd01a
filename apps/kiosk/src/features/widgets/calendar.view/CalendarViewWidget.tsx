// The calendar view widget: the content's events in the calendar view, in the mode the widget's
// settings give, opening the event dialog for a slot or an event.
import type { CalendarViewMode } from "@pellora/contracts";
import { useState } from "react";

import { mergeClasses } from "../../../ui";
import { CalendarView } from "../../calendar";
import type { CalendarWidgetRecord } from "../calendar.agenda/CalendarAgendaWidget";
import { NewEventButton } from "../calendar/NewEventButton";
import { useWidgetEventDialog } from "../calendar/useWidgetEventDialog";
import { WidgetNote } from "../widgetParts";

const NO_CALENDARS: readonly [] = [];

export function CalendarViewWidget({ widget, now }: { widget: CalendarWidgetRecord<"calendar.view">; now?: Date }) {
  const data = widget.renderData;
  const dialog = useWidgetEventDialog(data?.calendars ?? NO_CALENDARS);
  const settingMode = widget.settings.defaultViewMode;
  // The mode goes back to the setting whenever the widget or that setting changes.
  const modeKey = `${widget.id}:${settingMode}`;
  const [view, setView] = useState<{ key: string; mode: CalendarViewMode }>({ key: modeKey, mode: settingMode });
  const mode = view.key === modeKey ? view.mode : settingMode;
  const [date, setDate] = useState(() => now ?? new Date());
  if (!data) return <WidgetNote>Kalender wird geladen.</WidgetNote>;
  const natural = widget.settings.adjustHeight;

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
