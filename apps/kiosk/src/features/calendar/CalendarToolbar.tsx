// Toolbar of the calendar: back and forth by one period, the period's title and the modes.
import type { CalendarViewMode } from "@pellora/contracts";

import { formatRangeTitle } from "./calendarFormat";

const MODES: ReadonlyArray<readonly [CalendarViewMode, string]> = [
  ["DAY", "Tag"],
  ["WEEK", "Woche"],
  ["MONTH", "Monat"],
  ["YEAR", "Jahr"],
];

export interface CalendarToolbarProps {
  mode: CalendarViewMode;
  date: Date;
  onStep: (step: 1 | -1) => void;
  onModeChange: (mode: CalendarViewMode) => void;
}

function Chevron({ direction }: { direction: "left" | "right" }) {
  return (
    <svg viewBox="0 0 24 24" aria-hidden="true" className="h-6 w-6" fill="none" stroke="currentColor" strokeWidth={2.5}>
      <path
        strokeLinecap="round"
        strokeLinejoin="round"
        d={direction === "left" ? "M15 18l-6-6 6-6" : "M9 6l6 6-6 6"}
      />
    </svg>
  );
}

const stepButton =
  "flex h-12 w-12 items-center justify-center rounded-2xl bg-slate-100 text-slate-800 transition active:scale-[0.98] active:bg-slate-200 focus-visible:outline-2 focus-visible:outline-sky-600";

export function CalendarToolbar({ mode, date, onStep, onModeChange }: CalendarToolbarProps) {
  return (
    <div className="flex flex-wrap items-center gap-3 border-b border-slate-200 bg-white px-3 py-3">
      <div className="flex items-center gap-2">
        <button type="button" aria-label="Vorheriger Zeitraum" className={stepButton} onClick={() => onStep(-1)}>
          <Chevron direction="left" />
        </button>
        <button type="button" aria-label="Nächster Zeitraum" className={stepButton} onClick={() => onStep(1)}>
          <Chevron direction="right" />
        </button>
      </div>
      <h2 data-testid="calendar-range-title" className="min-w-0 flex-1 truncate text-2xl font-bold text-slate-950">
        {formatRangeTitle(mode, date)}
      </h2>
      <div role="group" aria-label="Ansicht" className="flex rounded-2xl bg-slate-100 p-1">
        {MODES.map(([value, label]) => {
          const current = value === mode;
          return (
            <button
              key={value}
              type="button"
              aria-pressed={current}
              onClick={() => onModeChange(value)}
              className={`h-11 min-w-20 rounded-xl px-4 text-base font-semibold transition focus-visible:outline-2 focus-visible:outline-sky-600 ${
                current ? "bg-slate-950 text-white shadow-sm" : "text-slate-700 active:bg-slate-200"
              }`}
            >
              {label}
            </button>
          );
        })}
      </div>
    </div>
  );
}
