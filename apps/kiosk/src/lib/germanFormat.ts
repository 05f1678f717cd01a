// German display forms of dates, time stamps and amounts, as the widgets show them. Time stamps
// are shown on the family's clock; a date key is a calendar date and is shown as it is.
import { parseMoment, zonedFormat } from "./zonedTime";

const LOCALE = "de-DE";

// A date key is written from its noon in UTC, so no zone can move it to another day.
const dayLabel = zonedFormat({ weekday: "short", day: "2-digit", month: "2-digit" }, "UTC");
const stamp = zonedFormat({ dateStyle: "short", timeStyle: "short" });
const clock = zonedFormat({ hour: "2-digit", minute: "2-digit", hourCycle: "h23" });

/** Noon UTC of a "YYYY-MM-DD" key, or null when the key names no real date. */
export function noonOf(key: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(y, m - 1, d, 12));
  return date.getUTCFullYear() === y && date.getUTCMonth() === m - 1 && date.getUTCDate() === d ? date : null;
}

/** "Di., 03.03." for "2026-03-03"; a text that is no date stays as it is. */
export function formatDayLabel(key: string): string {
  const date = noonOf(key);
  return date ? dayLabel.format(date) : key;
}

const instant = (text: string): Date | null => parseMoment(text);

/** A time stamp as German short date and time ("03.03.26, 14:05"); an invalid one as its text. */
export function formatStamp(text: string): string {
  const date = instant(text);
  return date ? stamp.format(date) : text;
}

/** The family's time of day of a time stamp as HH:MM; an invalid one as its text. */
export function formatClock(text: string): string {
  const date = instant(text);
  return date ? clock.format(date) : text;
}

/** The absolute amount as money in `currency` ("3,50 €"); an unknown currency code follows the number. */
export function formatMoney(amount: number, currency = "EUR"): string {
  const value = Math.abs(amount);
  try {
    return new Intl.NumberFormat(LOCALE, { style: "currency", currency }).format(value);
  } catch {
    return `${new Intl.NumberFormat(LOCALE, { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(value)} ${currency}`;
  }
}
