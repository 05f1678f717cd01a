// Day boundaries: a local calendar date as a "YYYY-MM-DD" key, and the wait until the next
// midnight in a named time zone. Zone rules come from the platform's time-zone data through
// @date-fns/tz (Intl underneath); nothing here knows any zone's offsets itself.
import { TZDate, tzOffset } from "@date-fns/tz";

import { familyZone } from "./familyZone";
import { isTimeZone } from "./timeZoneName";

export { isTimeZone };

/** A local calendar date as "YYYY-MM-DD". */
export type DateKey = string;

const DATE_KEY_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_RE = /^(\d{2}):(\d{2}):(\d{2})$/;

/** The error message of a date key or time that names no real local date-time. */
export const INVALID_LOCAL_DATE_TIME = "INVALID_LOCAL_DATE_TIME";

function pad(value: number, width = 2): string {
  return String(value).padStart(width, "0");
}

function keyOf(year: number, month: number, day: number): DateKey {
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
}

/** The date key of `date` on the family's calendar (or in `zone`), whatever the device's own zone. */
export function toDateKey(date: Date | number = Date.now(), zone: string = familyZone()): DateKey {
  return zoneDateKey(date, zone);
}

function requireZone(zone: string): void {
  if (!isTimeZone(zone)) throw new RangeError(`Unknown time zone: ${JSON.stringify(zone)}`);
}

/** The device's own time-zone name. */
export function deviceTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

type DateParts = { year: number; month: number; day: number };

function parseDateKey(key: string): DateParts | null {
  const m = DATE_KEY_RE.exec(key);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (year === 0 || month < 1 || month > 12 || day < 1) return null;
  // Day 0 of the next month is the last day of this one.
  if (day > new Date(Date.UTC(year, month, 0)).getUTCDate()) return null;
  return { year, month, day };
}

/**
 * The date key of `moment` as `format` sees it, read from the formatter's year, month and day
 * parts. Engines order and punctuate a locale's date differently ("2026-12-17", "12/17/2026"),
 * so a key is never taken from a formatted text.
 */
export function dateKeyFromParts(format: Pick<Intl.DateTimeFormat, "formatToParts">, moment: Date | number): DateKey {
  const parts = format.formatToParts(moment);
  const part = (type: Intl.DateTimeFormatPartTypes) => Number(parts.find((p) => p.type === type)?.value);
  const [year, month, day] = [part("year"), part("month"), part("day")];
  if (![year, month, day].every(Number.isInteger)) throw new Error(INVALID_LOCAL_DATE_TIME);
  return keyOf(year, month, day);
}

const dayFormats = new Map<string, Intl.DateTimeFormat>();

/** The date key that `moment` falls on in `zone`. Throws a RangeError for an unknown zone. */
export function zoneDateKey(moment: Date | number, zone: string): DateKey {
  requireZone(zone);
  let format = dayFormats.get(zone);
  if (!format) {
    format = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      year: "numeric",
      month: "numeric",
      day: "numeric",
      numberingSystem: "latn",
      calendar: "gregory",
    });
    dayFormats.set(zone, format);
  }
  return dateKeyFromParts(format, moment);
}

/** The date key `days` calendar days after `key` (before it for a negative count). */
export function addDaysToDateKey(key: DateKey, days: number): DateKey {
  const parts = parseDateKey(key);
  if (!parts || !Number.isInteger(days)) throw new Error(INVALID_LOCAL_DATE_TIME);
  const date = new Date(Date.UTC(parts.year, parts.month - 1, parts.day + days, 12));
  return keyOf(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
}

/**
 * The moment at which the clocks of `zone` show `key` at `time` ("HH:MM:SS").
 * A time that the zone skips (clocks going forward) gives the first moment after the gap;
 * a time it shows twice (clocks going back) gives one of its two moments. Throws an Error
 * "INVALID_LOCAL_DATE_TIME" for a date or time that does not exist on any calendar, and a
 * RangeError for an unknown zone.
 */
export function zonedDateTimeToInstant(key: DateKey, time: string, zone: string): Date {
  const date = parseDateKey(key);
  const clock = TIME_RE.exec(time);
  if (!date || !clock) throw new Error(INVALID_LOCAL_DATE_TIME);
  const [hour, minute, second] = [Number(clock[1]), Number(clock[2]), Number(clock[3])];
  if (hour > 23 || minute > 59 || second > 59) throw new Error(INVALID_LOCAL_DATE_TIME);
  requireZone(zone);
  const local = new TZDate(date.year, date.month - 1, date.day, hour, minute, second, zone);
  return new Date(local.getTime());
}

/** How far the clocks of `zone` are ahead of UTC at `moment`, in milliseconds. */
export function zoneOffsetMs(moment: Date, zone: string): number {
  requireZone(zone);
  return tzOffset(zone, moment) * 60_000;
}

/**
 * Milliseconds from `now` until just after the next midnight in `zone`: the wait plus one second,
 * never less than one second. A 23- or 25-hour day on a change of the clocks is counted as such;
 * where a zone skips midnight itself, the day begins at the first moment after the gap. An
 * unknown zone name counts in the device's own zone, so that a page still turns over at a
 * midnight rather than failing.
 */
export function msUntilNextMidnight(now: Date, zone: string): number {
  const tz = isTimeZone(zone) ? zone : deviceTimeZone();
  const tomorrow = addDaysToDateKey(zoneDateKey(now, tz), 1);
  const midnight = zonedDateTimeToInstant(tomorrow, "00:00:00", tz);
  const wait = midnight.getTime() - now.getTime() + 1000;
  return Math.max(1000, wait);
}
