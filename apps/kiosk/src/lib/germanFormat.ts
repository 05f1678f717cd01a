// German display forms of dates, time stamps and amounts, as the widgets show them.
const LOCALE = "de-DE";

const dayLabel = new Intl.DateTimeFormat(LOCALE, { weekday: "short", day: "2-digit", month: "2-digit" });
const stamp = new Intl.DateTimeFormat(LOCALE, { dateStyle: "short", timeStyle: "short" });
const clock = new Intl.DateTimeFormat(LOCALE, { hour: "2-digit", minute: "2-digit", hourCycle: "h23" });

/** Local noon of a "YYYY-MM-DD" key, or null when the key names no real date. */
export function noonOf(key: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(y, m - 1, d, 12);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d ? date : null;
}

/** "Di., 03.03." for "2026-03-03"; a text that is no date stays as it is. */
export function formatDayLabel(key: string): string {
  const date = noonOf(key);
  return date ? dayLabel.format(date) : key;
}

const instant = (text: string): Date | null => {
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : new Date(ms);
};

/** A time stamp as German short date and time ("03.03.26, 14:05"); an invalid one as its text. */
export function formatStamp(text: string): string {
  const date = instant(text);
  return date ? stamp.format(date) : text;
}

/** The local time of day of a time stamp as HH:MM; an invalid one as its text. */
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
