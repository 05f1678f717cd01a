// German texts of the calendar views. Times of events are shown on the clock of
// "Europe/Berlin"; dates of the grid itself (local days) on the device's calendar.
import type { CalendarViewMode } from "@pellora/contracts";
import { DEFAULT_CALENDAR_COLOR } from "@pellora/contracts";

export const CALENDAR_TIME_ZONE = "Europe/Berlin";
const LOCALE = "de-DE";

const eventTime = new Intl.DateTimeFormat(LOCALE, {
  timeZone: CALENDAR_TIME_ZONE,
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const yearTitle = new Intl.DateTimeFormat(LOCALE, { year: "numeric" });
const monthTitle = new Intl.DateTimeFormat(LOCALE, { month: "long", year: "numeric" });
const dayTitle = new Intl.DateTimeFormat(LOCALE, { weekday: "long", day: "2-digit", month: "long" });
const weekdayWithDay = new Intl.DateTimeFormat(LOCALE, { weekday: "short", day: "numeric" });
const monthName = new Intl.DateTimeFormat(LOCALE, { month: "long" });
const longDay = new Intl.DateTimeFormat(LOCALE, { weekday: "long", day: "numeric", month: "long", year: "numeric" });

/** HH:MM of an instant in "Europe/Berlin". */
export function formatEventTime(ms: number): string {
  return eventTime.format(ms);
}

/** Title of the shown period: "2026", "März 2026" or "Montag, 02. März". */
export function formatRangeTitle(mode: CalendarViewMode, date: Date): string {
  if (mode === "YEAR") return yearTitle.format(date);
  if (mode === "MONTH") return monthTitle.format(date);
  return dayTitle.format(date);
}

/** Short weekday as German writes it in a date ("Mo."). */
export function formatShortWeekday(date: Date): string {
  return weekdayWithDay.formatToParts(date).find((p) => p.type === "weekday")?.value ?? "";
}

/** Short weekday names Monday first, for column heads. */
export const WEEKDAY_HEADS: readonly string[] = Array.from({ length: 7 }, (_, i) =>
  formatShortWeekday(new Date(2024, 0, 1 + i)),
);

/** Long month name ("März") of month index 0 to 11. */
export function formatMonthName(monthIndex: number): string {
  return monthName.format(new Date(2024, monthIndex, 1));
}

/** "Montag, 2. März 2026", for accessible names of days. */
export function formatLongDay(date: Date): string {
  return longDay.format(date);
}

/** The colour an event of this calendar is drawn in; only "#rrggbb" colours are taken. */
export function calendarColor(color: string | null | undefined): string {
  return color && /^#[0-9a-fA-F]{6}$/.test(color) ? color : DEFAULT_CALENDAR_COLOR;
}
