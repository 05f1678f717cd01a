// Dates and times on the family's clocks. Every date a page shows, places or reads from an input
// goes through these helpers; the screen's own zone is never used. A `TZDate` answers getHours(),
// getDate(), setDate() ... in its zone, so day arithmetic on it stays on the family's calendar;
// what leaves these helpers as a moment is a plain Date.
import { TZDate } from "@date-fns/tz";

import { type DateKey, INVALID_LOCAL_DATE_TIME, zoneDateKey, zonedDateTimeToInstant } from "./dates";
import { familyZone } from "./familyZone";

export type Moment = Date | number | string;

const msOf = (moment: Moment): number => (typeof moment === "string" ? Date.parse(moment) : +moment);

/** `moment` read on the clocks of `zone`. */
export function inZone(moment: Moment, zone: string = familyZone()): TZDate {
  return new TZDate(msOf(moment), zone);
}

/**
 * The moment the clocks of `zone` show a date and hour (month from 0, as Date counts; overflowing
 * days roll over). A plain Date, so that it travels into request bodies as a UTC instant; read its
 * fields through `inZone`.
 */
export function zonedDate(
  year: number,
  monthIndex: number,
  day: number,
  hour = 0,
  minute = 0,
  zone: string = familyZone(),
): Date {
  return new Date(new TZDate(year, monthIndex, day, hour, minute, zone).getTime());
}

/** The start of the day on which `moment` falls in `zone`. */
export function startOfZonedDay(moment: Moment, zone: string = familyZone()): Date {
  const local = inZone(moment, zone);
  return zonedDate(local.getFullYear(), local.getMonth(), local.getDate(), 0, 0, zone);
}

/** Today's date key on the family's calendar. */
export function todayKey(now: Moment = Date.now(), zone: string = familyZone()): DateKey {
  return zoneDateKey(msOf(now), zone);
}

export interface ZonedFormat {
  format(moment: Moment): string;
  formatToParts(moment: Moment): Intl.DateTimeFormatPart[];
}

/**
 * A German formatter that writes in the family's zone at the time of each call (one
 * Intl.DateTimeFormat per zone). `zone` fixes another zone, for dates the family does not own.
 */
export function zonedFormat(options: Intl.DateTimeFormatOptions, zone?: string, locale = "de-DE"): ZonedFormat {
  const formats = new Map<string, Intl.DateTimeFormat>();
  const get = () => {
    const z = zone ?? familyZone();
    let format = formats.get(z);
    if (!format) {
      format = new Intl.DateTimeFormat(locale, { ...options, timeZone: z });
      formats.set(z, format);
    }
    return format;
  };
  return {
    format: (moment) => get().format(msOf(moment)),
    formatToParts: (moment) => get().formatToParts(msOf(moment)),
  };
}

const two = (n: number) => String(n).padStart(2, "0");

/** The value of a datetime-local input ("2026-12-17T15:00") for `moment` on the clocks of `zone`. */
export function toZonedInputValue(moment: Moment, zone: string = familyZone()): string {
  const t = inZone(moment, zone);
  return `${String(t.getFullYear()).padStart(4, "0")}-${two(t.getMonth() + 1)}-${two(t.getDate())}T${two(t.getHours())}:${two(t.getMinutes())}`;
}

/** The instant a datetime-local input's value names on the clocks of `zone`, or null for no real date-time. */
export function fromZonedInputValue(text: string, zone: string = familyZone()): Date | null {
  const match = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})(?::(\d{2}))?$/.exec(text);
  if (!match) return null;
  try {
    return zonedDateTimeToInstant(match[1]!, `${match[2]}:${match[3] ?? "00"}`, zone);
  } catch (error) {
    if (error instanceof Error && error.message === INVALID_LOCAL_DATE_TIME) return null;
    throw error;
  }
}

/** Minutes since the start of the family's day of `moment` as its clocks show them (14:30 is 870). */
export function zonedMinutesOfDay(moment: Moment, zone: string = familyZone()): number {
  const t = inZone(moment, zone);
  return t.getHours() * 60 + t.getMinutes() + t.getSeconds() / 60 + t.getMilliseconds() / 60000;
}

const LOCAL_DATE_TIME_RE = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})(?::(\d{2})(?:\.\d+)?)?$/;

/**
 * The instant a time text names: one with "Z" or an offset as written; a date-time without an
 * offset ("2026-12-17T15:00") on the clocks of `zone`. Null when the text is no time.
 */
export function parseMoment(text: string, zone: string = familyZone()): Date | null {
  const local = LOCAL_DATE_TIME_RE.exec(text);
  if (local) return fromZonedInputValue(`${local[1]}T${local[2]}:${local[3] ?? "00"}`, zone);
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : new Date(ms);
}
