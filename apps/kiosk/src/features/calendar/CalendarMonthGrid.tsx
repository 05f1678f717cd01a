// Month body of the calendar: six weeks from the Monday on or before the 1st, up to four
// events per day.
import { useMemo } from "react";

import { toDateKey } from "../../lib/dates";
import { inZone } from "../../lib/zonedTime";
import { eventsOfDay } from "./calendarDays";
import { formatLongDay, WEEKDAY_HEADS } from "./calendarFormat";
import { type CalendarBodyProps, inMonth } from "./calendarGrid";
import { EventChip } from "./EventChip";

/** Events a day cell shows; the rest are left out without a sign. */
export const MONTH_CELL_EVENTS = 4;

export interface CalendarMonthGridProps extends CalendarBodyProps {
  month: number;
}

export function CalendarMonthGrid(props: CalendarMonthGridProps) {
  const { placed, days, month, stickyHeaders, compactEmptyRows } = props;
  const cells = useMemo(
    () =>
      days.map((day) => ({
        day,
        key: toDateKey(day),
        events: eventsOfDay(placed, day).slice(0, MONTH_CELL_EVENTS),
      })),
    [placed, days],
  );
  const todayKey = toDateKey(new Date());
  return (
    <div className="grid min-w-[42rem] grid-cols-7 bg-white">
      {WEEKDAY_HEADS.map((name) => (
        <div
          key={name}
          className={`${stickyHeaders ? "sticky top-0" : ""} z-10 border-b border-slate-200 bg-white py-2 text-center text-sm font-semibold text-slate-500`}
        >
          {name}
        </div>
      ))}
      {cells.map(({ day, key, events }, i) => {
        const shown = inMonth(day, month);
        const today = key === todayKey;
        return (
          <div
            key={key}
            data-testid={`calendar-month-cell-${key}`}
            className={`flex min-w-0 flex-col gap-1 border-b border-slate-200 p-1.5 ${i % 7 === 0 ? "" : "border-l"} ${
              compactEmptyRows && events.length === 0 ? "min-h-20" : "min-h-32"
            } ${shown ? "bg-white" : "bg-slate-50"}`}
          >
            <button
              type="button"
              data-testid={`calendar-month-day-${key}`}
              aria-label={formatLongDay(day)}
              aria-current={today ? "date" : undefined}
              onClick={() => props.onDayChosen(day)}
              className="group -my-1.5 -ml-1.5 flex h-11 min-w-11 items-center justify-center self-start rounded-full focus-visible:outline-2 focus-visible:outline-sky-600"
            >
              {/* The button reaches 44 px for a finger; the drawn circle is smaller. */}
              <span
                className={`flex h-8 min-w-8 items-center justify-center rounded-full px-1.5 text-base font-bold tabular-nums ${
                  today
                    ? "bg-amber-400 text-slate-950"
                    : shown
                      ? "text-slate-800 group-active:bg-slate-100"
                      : "text-slate-400 group-active:bg-slate-100"
                }`}
              >
                {inZone(day).getDate()}
              </span>
            </button>
            {events.map((p) => (
              <EventChip key={p.event.id} placed={p} dayKey={key} muted={!shown} onSelect={props.onSelectEvent} />
            ))}
          </div>
        );
      })}
    </div>
  );
}
