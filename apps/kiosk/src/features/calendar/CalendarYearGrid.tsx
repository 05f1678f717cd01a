// Year body of the calendar: the twelve months of the reference year as buttons.
import { useMemo } from "react";

import { toDateKey } from "../../lib/dates";
import { inZone, zonedDate } from "../../lib/zonedTime";
import { visibleDays } from "./calendarDays";
import { formatMonthName, WEEKDAY_HEADS } from "./calendarFormat";
import { inMonth } from "./calendarGrid";

export interface CalendarYearGridProps {
  year: number;
  onMonthChosen: (firstOfMonth: Date) => void;
}

export function CalendarYearGrid({ year, onMonthChosen }: CalendarYearGridProps) {
  const months = useMemo(
    () =>
      Array.from({ length: 12 }, (_, m) => ({
        index: m,
        name: formatMonthName(m),
        days: visibleDays("MONTH", zonedDate(year, m, 1)),
      })),
    [year],
  );
  const today = inZone(new Date());
  const todayKey = toDateKey(today);
  return (
    <div className="grid min-h-full auto-rows-fr grid-cols-3 gap-3 p-3 lg:grid-cols-4">
      {months.map(({ index, name, days }) => {
        const current = today.getFullYear() === year && today.getMonth() === index;
        return (
          <button
            key={index}
            type="button"
            data-testid={`calendar-year-month-${index}`}
            aria-label={`${name} ${year}`}
            onClick={() => onMonthChosen(zonedDate(year, index, 1))}
            className={`flex flex-col gap-2 rounded-2xl border p-3 text-left transition active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-sky-600 ${
              current ? "border-amber-300 bg-amber-50" : "border-slate-200 bg-white active:bg-slate-50"
            }`}
          >
            <span className="text-lg font-bold text-slate-900">{name}</span>
            {/* A small month sheet for orientation; the button is named by the month alone. */}
            <span
              aria-hidden="true"
              className="grid grid-cols-7 gap-y-0.5 text-center text-[11px] leading-4 tabular-nums"
            >
              {WEEKDAY_HEADS.map((head) => (
                <span key={head} className="font-semibold text-slate-400">
                  {head.slice(0, 2)}
                </span>
              ))}
              {days.map((day) => {
                const key = toDateKey(day);
                const shown = inMonth(day, index);
                return (
                  <span
                    key={key}
                    className={
                      key === todayKey && shown
                        ? "rounded-full bg-amber-400 font-bold text-slate-950"
                        : shown
                          ? "text-slate-700"
                          : "text-transparent"
                    }
                  >
                    {inZone(day).getDate()}
                  </span>
                );
              })}
            </span>
          </button>
        );
      })}
    </div>
  );
}
