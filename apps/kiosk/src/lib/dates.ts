// Day boundaries: a local calendar date as a "YYYY-MM-DD" key, and the wait until the next
// midnight in a named time zone. Zone rules come from the platform's time-zone data through
// @date-fns/tz (Intl underneath); nothing here knows any zone's offsets itself.
import { TZDate, tzOffset } from "@date-fns/tz";
import {
  addDaysToDateKey,
  type DateKey,
  dateKeyFromParts,
  INVALID_LOCAL_DATE_TIME,
  isKnownTimeZone,
  parseDateKey,
  zoneDateKey,
} from "@pellora/contracts";

import { familyZone } from "./familyZone";

// The date keys and the check of zone names are the shared ones of the contracts; passed on here
// so that the front end reads every date rule from one place.
export { addDaysToDateKey, type DateKey, dateKeyFromParts, INVALID_LOCAL_DATE_TIME, zoneDateKey };
export { isKnownTimeZone as isTimeZone };

const TIME_RE = /^(\d{2}):(\d{2}):(\d{2})$/;

/** The date key of `date` on the family's calendar (or in `zone`), whatever the device's own zone. */
export function toDateKey(date: Date | number = Date.now(), zone: string = familyZone()): DateKey {
  return zoneDateKey(date, zone);
}

function requireZone(zone: string): void {
  if (!isKnownTimeZone(zone)) throw new RangeError(`Unknown time zone: ${JSON.stringify(zone)}`);
}

/** The device's own time-zone name. */
export function deviceTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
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
  const tz = isKnownTimeZone(zone) ? zone : deviceTimeZone();
  const tomorrow = addDaysToDateKey(zoneDateKey(now, tz), 1);
  const midnight = zonedDateTimeToInstant(tomorrow, "00:00:00", tz);
  const wait = midnight.getTime() - now.getTime() + 1000;
  return Math.max(1000, wait);
}
