// Days of the calendar grids: the visible days of each mode, moving the reference date, and
// which events lie on which day. All day arithmetic is on the family's calendar (days are
// TZDates in the family's zone), so daylight-saving days are 23 or 25 hours long by themselves,
// whatever zone the screen is set to. "Local" below means on the family's clocks.
import type { CalendarEvent, CalendarViewMode } from "@pellora/contracts";

import { addDaysToDateKey, toDateKey } from "../../lib/dates";
import { inZone, startOfZonedDay, zonedDate } from "../../lib/zonedTime";

/** Local midnight of the day `date` falls on. */
export function startOfLocalDay(date: Date): Date {
  return startOfZonedDay(date);
}

/** Local midnight `n` days after the day of `date`. */
export function addLocalDays(date: Date, n: number): Date {
  const local = inZone(date);
  return zonedDate(local.getFullYear(), local.getMonth(), local.getDate() + n);
}

/** Local midnight of the Monday on or before the day of `date`. */
export function startOfLocalWeek(date: Date): Date {
  const mondayIndex = (inZone(date).getDay() + 6) % 7;
  return addLocalDays(date, -mondayIndex);
}

/** Local midnight of the first day of the month of `date`. */
export function startOfLocalMonth(date: Date): Date {
  const local = inZone(date);
  return zonedDate(local.getFullYear(), local.getMonth(), 1);
}

/** The days a mode shows, each at local midnight; YEAR shows none. */
export function visibleDays(mode: CalendarViewMode, date: Date): Date[] {
  const run = (first: Date, count: number) => Array.from({ length: count }, (_, i) => addLocalDays(first, i));
  switch (mode) {
    case "DAY":
      return [startOfLocalDay(date)];
    case "WEEK":
      return run(startOfLocalWeek(date), 7);
    case "MONTH":
      return run(startOfLocalWeek(startOfLocalMonth(date)), 42);
    case "YEAR":
      return [];
  }
}

/**
 * The reference date one period before (-1) or after (+1). Months keep the day number and
 * overflow like the calendar does: 31 January plus a month is 3 March (2 March in a leap year).
 */
export function shiftReferenceDate(mode: CalendarViewMode, date: Date, step: 1 | -1): Date {
  const next = inZone(date);
  switch (mode) {
    case "DAY":
      next.setDate(next.getDate() + step);
      break;
    case "WEEK":
      next.setDate(next.getDate() + 7 * step);
      break;
    case "MONTH":
      next.setMonth(next.getMonth() + step);
      break;
    case "YEAR":
      next.setFullYear(next.getFullYear() + step);
      break;
  }
  return new Date(next.getTime());
}

/**
 * An event read for drawing. `point` marks an event whose end is not after its start: it is
 * drawn at its start as a moment rather than dropped. An event whose start cannot be read has
 * no place in any grid and is left out.
 */
export interface PlacedEvent {
  event: CalendarEvent;
  /** All-day events: first day and the day after the last (date keys, end exclusive). */
  startKey: string;
  endKey: string;
  /** Timed events: instants in ms; `end` equals `start` for a point. */
  start: number;
  end: number;
  point: boolean;
}

/** Reads the events once, so the grids need not parse texts per day. */
export function placeEvents(events: readonly CalendarEvent[]): PlacedEvent[] {
  const placed: PlacedEvent[] = [];
  for (const event of events) {
    if (event.allDay) {
      const startKey = event.startAt.slice(0, 10);
      let endKey = event.endAt.slice(0, 10);
      if (!/^\d{4}-\d{2}-\d{2}$/.test(startKey)) continue;
      const backwards = !/^\d{4}-\d{2}-\d{2}$/.test(endKey) || endKey < startKey;
      // An end before the start shows the event on its first day alone.
      if (backwards) endKey = addDaysToDateKey(startKey, 1);
      placed.push({ event, startKey, endKey, start: Number.NaN, end: Number.NaN, point: backwards });
      continue;
    }
    const start = Date.parse(event.startAt);
    if (Number.isNaN(start)) continue;
    const rawEnd = Date.parse(event.endAt);
    const point = !(rawEnd > start);
    placed.push({ event, startKey: "", endKey: "", start, end: point ? start : rawEnd, point });
  }
  return placed;
}

/** Local midnight of a YYYY-MM-DD key. */
export function localDateFromKey(key: string): Date {
  return zonedDate(Number(key.slice(0, 4)), Number(key.slice(5, 7)) - 1, Number(key.slice(8, 10)));
}

/** Whether a timed event touches the span [from, to): a point when from <= it < to. */
export function touchesSpan(placed: PlacedEvent, from: number, to: number): boolean {
  if (placed.point) return placed.start >= from && placed.start < to;
  return placed.start < to && placed.end > from;
}

/** Whether an event lies on the local day starting at `day` (midnight). */
export function liesOnDay(placed: PlacedEvent, day: Date, dayKey = toDateKey(day)): boolean {
  if (placed.event.allDay) return placed.startKey <= dayKey && placed.endKey > dayKey;
  return touchesSpan(placed, day.getTime(), addLocalDays(day, 1).getTime());
}

/**
 * Order of a day's events: all-day events first, those that began earlier and then the longer
 * ones ahead, so a chip running over several days keeps its place from day to day; then the
 * timed events by start time.
 */
export function compareDayEvents(a: PlacedEvent, b: PlacedEvent): number {
  if (a.event.allDay !== b.event.allDay) return a.event.allDay ? -1 : 1;
  if (!a.event.allDay) return a.start - b.start;
  if (a.startKey !== b.startKey) return a.startKey < b.startKey ? -1 : 1;
  if (a.endKey !== b.endKey) return a.endKey > b.endKey ? -1 : 1;
  return 0;
}

/** The events lying on one day, in the order of `compareDayEvents`. */
export function eventsOfDay(placed: readonly PlacedEvent[], day: Date): PlacedEvent[] {
  const key = toDateKey(day);
  return placed.filter((p) => liesOnDay(p, day, key)).sort(compareDayEvents);
}
