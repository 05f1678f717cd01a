// The texts of the read-only event details: its time span and its place in a series.
import type { CalendarEvent } from "@pellora/contracts";
import { isSeriesEvent } from "@pellora/contracts";

import { addDaysToDateKey, toDateKey } from "../../lib/dates";
import { zonedFormat } from "../../lib/zonedTime";

const dateFormat = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
});
const timeFormat = zonedFormat({
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** "DD.MM.YYYY" of a date key, without any zone arithmetic. */
function keyText(key: string): string {
  const [y, m, d] = key.split("-");
  return `${d}.${m}.${y}`;
}

const dateTime = (ms: number) => `${dateFormat.format(ms)} ${timeFormat.format(ms)}`;

/**
 * "02.03.2026 - 03.03.2026" for whole days (the end date is exclusive), "04.03.2026 09:00 - 10:00"
 * for a span within one day on the family's clock, else both full dates and times.
 */
export function formatEventSpan(event: Pick<CalendarEvent, "startAt" | "endAt" | "allDay">): string {
  if (event.allDay) {
    const first = event.startAt.slice(0, 10);
    const endKey = event.endAt.slice(0, 10);
    const last = endKey > first ? addDaysToDateKey(endKey, -1) : first;
    return last === first ? keyText(first) : `${keyText(first)} - ${keyText(last)}`;
  }
  const start = Date.parse(event.startAt);
  const end = Date.parse(event.endAt);
  const sameDay = toDateKey(start) === toDateKey(end) && end - start < 86_400_000;
  return `${dateTime(start)} - ${sameDay ? timeFormat.format(end) : dateTime(end)}`;
}

const SERIES_LABELS: Partial<Record<CalendarEvent["recurrenceInstanceType"], string>> = {
  MASTER: "Terminserie",
  INSTANCE: "Einzeltermin einer Serie",
  EXCEPTION: "Geänderter Serientermin",
  CANCELLED_INSTANCE: "Abgesagter Serientermin",
};

/** "Nein" outside a series, else what kind of series member the event is. */
export function formatRecurrence(
  event: Pick<CalendarEvent, "recurringEventId" | "recurrenceRule" | "recurrenceInstanceType">,
): string {
  if (!isSeriesEvent(event)) return "Nein";
  return SERIES_LABELS[event.recurrenceInstanceType] ?? "Ja";
}
