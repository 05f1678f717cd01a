// The calendar grid that the calendar pages and the calendar widget embed: a toolbar and the
// day, week, month or year body. It owns no state; every change goes out through the callbacks.
import type { CalendarEvent, CalendarViewMode } from "@pellora/contracts";
import { useMemo } from "react";

import { inZone } from "../../lib/zonedTime";
import { placeEvents, shiftReferenceDate, startOfLocalDay, visibleDays } from "./calendarDays";
import { CalendarMonthGrid } from "./CalendarMonthGrid";
import { CalendarTimeGrid } from "./CalendarTimeGrid";
import { CalendarToolbar } from "./CalendarToolbar";
import { CalendarYearGrid } from "./CalendarYearGrid";

export interface CalendarViewProps {
  /** Everything that may be drawn; the view picks each day's events itself. */
  events: readonly CalendarEvent[];
  mode: CalendarViewMode;
  /** Reference date of the shown period (local). */
  date: Date;
  /** Free slots may be chosen to create an event. */
  canCreate: boolean;
  /** Only announced to screen readers. */
  canEdit: boolean;
  canDelete: boolean;
  /** Day heads and hour labels stay in view while scrolling. */
  stickyHeaders?: boolean;
  /** Empty hours and all-day rows are drawn at half height. */
  compactEmptyRows?: boolean;
  onCreateEvent: (start: Date) => void;
  onSelectEvent: (event: CalendarEvent) => void;
  onDateChange: (date: Date) => void;
  onModeChange: (mode: CalendarViewMode) => void;
  className?: string;
}

export function CalendarView({
  events,
  mode,
  date,
  canCreate,
  canEdit,
  canDelete,
  stickyHeaders = true,
  compactEmptyRows = false,
  onCreateEvent,
  onSelectEvent,
  onDateChange,
  onModeChange,
  className = "",
}: CalendarViewProps) {
  const placed = useMemo(() => placeEvents(events), [events]);
  const local = inZone(date);
  const dayStamp = startOfLocalDay(date).getTime();
  const days = useMemo(() => visibleDays(mode, new Date(dayStamp)), [mode, dayStamp]);

  const openDay = (day: Date) => {
    onDateChange(day);
    onModeChange("DAY");
  };

  let body;
  if (mode === "YEAR") {
    body = (
      <CalendarYearGrid
        year={local.getFullYear()}
        onMonthChosen={(first) => {
          onDateChange(first);
          onModeChange("MONTH");
        }}
      />
    );
  } else if (mode === "MONTH") {
    body = (
      <CalendarMonthGrid
        placed={placed}
        days={days}
        month={local.getMonth()}
        stickyHeaders={stickyHeaders}
        compactEmptyRows={compactEmptyRows}
        onSelectEvent={onSelectEvent}
        onDayChosen={openDay}
      />
    );
  } else {
    body = (
      <CalendarTimeGrid
        placed={placed}
        days={days}
        canCreate={canCreate}
        stickyHeaders={stickyHeaders}
        compactEmptyRows={compactEmptyRows}
        onCreateEvent={onCreateEvent}
        onSelectEvent={onSelectEvent}
        onDayChosen={onDateChange}
      />
    );
  }

  return (
    <section
      aria-label="Kalender"
      className={`flex min-h-0 flex-col overflow-hidden rounded-3xl border border-slate-200 bg-white text-slate-950 shadow-sm ${className}`}
    >
      <CalendarToolbar
        mode={mode}
        date={date}
        onStep={(step) => onDateChange(shiftReferenceDate(mode, date, step))}
        onModeChange={onModeChange}
      />
      <div className="min-h-0 flex-1 overflow-auto overscroll-contain">{body}</div>
      <p className="sr-only">
        Berechtigungen: {canEdit ? "edit" : "no-edit"} {canDelete ? "delete" : "no-delete"}
      </p>
    </section>
  );
}
