// The agenda widget: the coming events the core chose for the widget, each opening the event dialog.
import type { WidgetOf } from "@pellora/contracts";

import { mergeClasses } from "../../../ui";
import { calendarColor } from "../../calendar";
import { NewEventButton } from "../calendar/NewEventButton";
import { useWidgetEventDialog } from "../calendar/useWidgetEventDialog";
import { WidgetNote } from "../widgetParts";
import { agendaTimeText } from "./agendaFormat";

export type CalendarWidgetRecord<T extends "calendar.agenda" | "calendar.view"> = Pick<
  WidgetOf<T>,
  "id" | "settings" | "renderData"
>;

const NO_CALENDARS: readonly [] = [];

/** Dark slate for a calendar without a colour of its own. */
const titleColor = (color: string | null) => (color ? calendarColor(color) : "#0f172a");

export function CalendarAgendaWidget({ widget }: { widget: CalendarWidgetRecord<"calendar.agenda"> }) {
  const data = widget.renderData;
  const dialog = useWidgetEventDialog(data?.calendars ?? NO_CALENDARS);
  if (!data) return <WidgetNote>Termine werden geladen.</WidgetNote>;
  const natural = widget.settings.adjustHeight;

  return (
    <div className={mergeClasses("flex flex-col gap-2", natural ? "" : "h-full min-h-0")}>
      {dialog.canCreate ? <NewEventButton onClick={() => dialog.create(new Date())} /> : null}
      {data.events.length === 0 ? (
        <WidgetNote>Keine anstehenden Termine.</WidgetNote>
      ) : (
        <ul className={mergeClasses("flex flex-col gap-1.5", natural ? "" : "min-h-0 flex-1 overflow-y-auto")}>
          {data.events.map((event) => (
            <li key={event.id}>
              <button
                type="button"
                data-testid={`calendar-widget-event-${event.id}`}
                className="widget-action flex min-h-14 w-full min-w-0 flex-col items-start rounded-2xl border border-slate-200 bg-white px-3 py-2 text-left active:bg-slate-50"
                onClick={() => dialog.open(event)}
              >
                <span className="w-full font-bold break-words" style={{ color: titleColor(event.calendar.color) }}>
                  {event.title}
                </span>
                {/* A long calendar name (up to 160 characters) is shortened to the line; the time stays. */}
                <span className="flex w-full min-w-0 gap-1 text-sm text-slate-600">
                  <span className="shrink-0">{`${agendaTimeText(event)} -`}</span>{" "}
                  <span className="min-w-0 truncate">{event.calendar.name}</span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {dialog.dialog}
    </div>
  );
}
