// Blocks of the time grid: each timed event cut to the visible hours of each day, in 5-minute
// rows, with side-by-side lanes where blocks overlap.
import type { CalendarEvent } from "@pellora/contracts";

import { inZone, zonedDate, zonedMinutesOfDay } from "../../lib/zonedTime";
import { addLocalDays, type PlacedEvent, touchesSpan } from "./calendarDays";

/** First and last hour of the time grid: rows run from 06:00 up to 21:00. */
export const GRID_FIRST_HOUR = 6;
export const GRID_END_HOUR = 21;
export const ROWS_PER_HOUR = 12;
/** Grid row of 06:00: row 1 holds the day headers and row 2 the all-day events. */
export const FIRST_TIME_ROW = 3;
const LAST_TIME_ROW_END = FIRST_TIME_ROW + (GRID_END_HOUR - GRID_FIRST_HOUR) * ROWS_PER_HOUR;
/** Rows a moment (an event without a span) is given, so that its label can be read. */
export const POINT_ROWS = 3;

/** The piece of one timed event on one visible day of the time grid. */
export interface CalendarEventSegment {
  event: CalendarEvent;
  dayIndex: number;
  hour: number;
  rowStart: number;
  rowSpan: number;
  laneIndex: number;
  laneCount: number;
}

/** Grid row where the hour starting at `hour` begins. */
export function hourRow(hour: number): number {
  return FIRST_TIME_ROW + (hour - GRID_FIRST_HOUR) * ROWS_PER_HOUR;
}

/** Minutes since the family's midnight by the clock on the wall (right on daylight-saving days too). */
const wallMinutes = (ms: number): number => zonedMinutesOfDay(ms);

/** The moment the family's clocks show `hour` o'clock on `day`. */
function hourOf(day: Date, hour: number): number {
  const local = inZone(day);
  return zonedDate(local.getFullYear(), local.getMonth(), local.getDate(), hour).getTime();
}

const rowOf = (minutes: number) => (minutes - GRID_FIRST_HOUR * 60) / 5;

/** The segment of one event on one day before lanes are given, or null when it has none. */
function cutToDay(placed: PlacedEvent, day: Date, dayIndex: number): CalendarEventSegment | null {
  const midnight = day.getTime();
  const nextMidnight = addLocalDays(day, 1).getTime();
  const gridStart = hourOf(day, GRID_FIRST_HOUR);
  const gridEnd = hourOf(day, GRID_END_HOUR);
  const from = Math.max(placed.start, midnight, gridStart);
  let rowStart: number;
  let rowEnd: number;
  if (placed.point) {
    // A moment is drawn at its time as a short mark of its own, when that time is on the grid.
    if (placed.start < from || placed.start >= Math.min(nextMidnight, gridEnd)) return null;
    rowStart = FIRST_TIME_ROW + Math.floor(rowOf(wallMinutes(from)));
    rowEnd = Math.min(rowStart + POINT_ROWS, LAST_TIME_ROW_END);
  } else {
    const to = Math.min(placed.end, nextMidnight, gridEnd);
    if (to <= from) return null;
    rowStart = FIRST_TIME_ROW + Math.floor(rowOf(wallMinutes(from)));
    rowEnd = FIRST_TIME_ROW + Math.ceil(rowOf(wallMinutes(to)));
  }
  return {
    event: placed.event,
    dayIndex,
    hour: Math.floor(wallMinutes(from) / 60),
    rowStart,
    rowSpan: Math.max(1, rowEnd - rowStart),
    laneIndex: 0,
    laneCount: 1,
  };
}

const rowEnd = (s: CalendarEventSegment) => s.rowStart + s.rowSpan;
const rowsOverlap = (a: CalendarEventSegment, b: CalendarEventSegment) =>
  a.rowStart < rowEnd(b) && b.rowStart < rowEnd(a);

/**
 * Lanes of one day's segments. Each segment takes the first lane that is free at its start row.
 * Its lane count is the number of lanes in use among the segments it overlaps; a segment then
 * also takes the count of any overlapping segment in a lane to its right, so that a wider block
 * on the left never reaches under a narrower one on the right.
 */
function assignLanes(group: CalendarEventSegment[]): void {
  group.sort((a, b) => a.rowStart - b.rowStart || rowEnd(a) - rowEnd(b));
  const laneEnds: number[] = [];
  for (const segment of group) {
    let lane = laneEnds.findIndex((end) => end <= segment.rowStart);
    if (lane < 0) lane = laneEnds.length;
    laneEnds[lane] = rowEnd(segment);
    segment.laneIndex = lane;
  }
  // Overlapping neighbours of each segment; the group is sorted by start row.
  const neighbours = group.map((segment) => {
    const list: CalendarEventSegment[] = [];
    for (const other of group) {
      if (other.rowStart >= rowEnd(segment)) break;
      if (other !== segment && rowsOverlap(segment, other)) list.push(other);
    }
    return list;
  });
  group.forEach((segment, i) => {
    segment.laneCount = Math.max(segment.laneIndex, ...neighbours[i]!.map((o) => o.laneIndex)) + 1;
  });
  // Right-most lanes first, so a count has its final value before it is handed to the left.
  const byLaneDesc = group.map((_, i) => i).sort((a, b) => group[b]!.laneIndex - group[a]!.laneIndex);
  for (const i of byLaneDesc) {
    const segment = group[i]!;
    for (const other of neighbours[i]!) {
      if (other.laneIndex > segment.laneIndex && other.laneCount > segment.laneCount)
        segment.laneCount = other.laneCount;
    }
  }
}

/** The blocks of the timed events on the given days (local midnights), with their lanes. */
export function buildSegments(placed: readonly PlacedEvent[], days: readonly Date[]): CalendarEventSegment[] {
  // Map keeps the days in the order their first segment was seen.
  const byDay = new Map<number, CalendarEventSegment[]>();
  for (const p of placed) {
    if (p.event.allDay) continue;
    days.forEach((day, dayIndex) => {
      const segment = cutToDay(p, day, dayIndex);
      if (!segment) return;
      const group = byDay.get(dayIndex);
      if (group) group.push(segment);
      else byDay.set(dayIndex, [segment]);
    });
  }
  for (const group of byDay.values()) assignLanes(group);
  return [...byDay.values()].flat();
}

/** The hours (start hours 6 to 20) that some segment covers. */
export function occupiedHours(segments: readonly CalendarEventSegment[]): Set<number> {
  const hours = new Set<number>();
  for (const s of segments) {
    for (let row = s.rowStart; row < rowEnd(s); row++) {
      hours.add(GRID_FIRST_HOUR + Math.floor((row - FIRST_TIME_ROW) / ROWS_PER_HOUR));
    }
  }
  return hours;
}

/**
 * The event a click on the slot of `hour` on `day` selects: the first timed event that starts
 * on that day in that hour (an event running on from an earlier hour does not count).
 */
export function slotEvent(placed: readonly PlacedEvent[], day: Date, hour: number): CalendarEvent | undefined {
  const from = hourOf(day, hour);
  const to = hourOf(day, hour + 1);
  const dayStart = day.getTime();
  const dayEnd = addLocalDays(day, 1).getTime();
  return placed.find(
    (p) =>
      !p.event.allDay &&
      p.start >= dayStart &&
      p.start < dayEnd &&
      inZone(p.start).getHours() === hour &&
      touchesSpan(p, from, to),
  )?.event;
}
