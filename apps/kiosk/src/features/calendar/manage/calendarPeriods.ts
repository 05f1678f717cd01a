// The periods and time texts of one calendar's page: what the calendar view and the list of the
// coming year ask for, and the time text of a list row.
import type { CalendarEvent, CalendarViewMode } from "@pellora/contracts";

import { toDateKey } from "../../../lib/dates";
import { inZone, zonedDate, zonedFormat } from "../../../lib/zonedTime";
import { addLocalDays, startOfLocalDay, startOfLocalMonth, startOfLocalWeek } from "../calendarDays";
import { formatEventSpan } from "../eventDetailsText";

/** The first and last instant the calendar view of `mode` around `date` shows. */
export function viewPeriod(mode: CalendarViewMode, date: Date): { from: Date; to: Date } {
  let first: Date;
  let days: number;
  if (mode === "DAY") [first, days] = [startOfLocalDay(date), 1];
  else if (mode === "WEEK") [first, days] = [startOfLocalWeek(date), 7];
  else [first, days] = [startOfLocalWeek(startOfLocalMonth(date)), 42];
  return { from: first, to: new Date(addLocalDays(first, days).getTime() - 1) };
}

/** From today 00:00 to the same date a year later, 23:59:59.999 (local). */
export function listPeriod(now: Date): { from: Date; to: Date } {
  const from = startOfLocalDay(now);
  const local = inZone(now);
  const to = new Date(zonedDate(local.getFullYear() + 1, local.getMonth(), local.getDate() + 1).getTime() - 1);
  return { from, to };
}

const zoned = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const dayKey = (ms: number) => toDateKey(ms);

/** The time text of a list row. */
export function eventTimeText(event: Pick<CalendarEvent, "startAt" | "endAt" | "allDay">): string {
  // Whole days read as in the event details.
  if (event.allDay) return formatEventSpan(event);
  const start = Date.parse(event.startAt);
  const end = Date.parse(event.endAt);
  const text = (ms: number) => zoned.format(ms).replace(",", "");
  if (dayKey(start) === dayKey(end) && end - start < 86_400_000) return text(start);
  return `${text(start)} - ${text(end)}`;
}
