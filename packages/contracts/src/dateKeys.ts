// Calendar dates as "YYYY-MM-DD" keys: the key of a moment on a zone's clocks, read from a
// formatter's parts, and whole days added to a key. Zone rules come from the platform (Intl).

/** A local calendar date as "YYYY-MM-DD". */
export type DateKey = string;

/** The error message of a date key or time that names no real local date-time. */
export const INVALID_LOCAL_DATE_TIME = "INVALID_LOCAL_DATE_TIME";

const DATE_KEY_RE = /^(\d{4})-(\d{2})-(\d{2})$/;

const pad = (value: number, width = 2) => String(value).padStart(width, "0");

function keyOf(year: number, month: number, day: number): DateKey {
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
}

export interface DateKeyParts {
  year: number;
  month: number;
  day: number;
}

/** The year, month (1-12) and day of a key that names a real date, else null. */
export function parseDateKey(key: string): DateKeyParts | null {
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

const validZones = new Set<string>();

/** True when `zone` is a time-zone name this platform knows ("Europe/Berlin", "UTC"); "Mars/Olympus" is none. */
export function isKnownTimeZone(zone: string): boolean {
  if (validZones.has(zone)) return true;
  if (zone.length === 0) return false;
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: zone });
  } catch {
    return false;
  }
  // Only known names are kept, so that the set stays as small as the platform's list of zones.
  validZones.add(zone);
  return true;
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
  if (!isKnownTimeZone(zone)) throw new RangeError(`Unknown time zone: ${JSON.stringify(zone)}`);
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

/**
 * The date key `days` calendar days after `key` (before it for a negative count). Throws an
 * Error "INVALID_LOCAL_DATE_TIME" for a key that names no real date or a count that is no whole number.
 */
export function addDaysToDateKey(key: DateKey, days: number): DateKey {
  const parts = parseDateKey(key);
  if (!parts || !Number.isInteger(days)) throw new Error(INVALID_LOCAL_DATE_TIME);
  const date = new Date(Date.UTC(parts.year, parts.month - 1, parts.day + days, 12));
  return keyOf(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
}
