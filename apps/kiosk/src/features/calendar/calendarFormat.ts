// German texts of the calendar views, all on the family's clocks and calendar.
import type { CalendarViewMode } from "@pellora/contracts";
import { DEFAULT_CALENDAR_COLOR, isColour } from "@pellora/contracts";

import { zonedFormat } from "../../lib/zonedTime";

const eventTime = zonedFormat({ hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
const yearTitle = zonedFormat({ year: "numeric" });
const monthTitle = zonedFormat({ month: "long", year: "numeric" });
const dayTitle = zonedFormat({ weekday: "long", day: "2-digit", month: "long" });
const weekdayWithDay = zonedFormat({ weekday: "short", day: "numeric" });
// Names of weekdays and months alone, read at noon UTC of a fixed date.
const weekdayName = zonedFormat({ weekday: "short", day: "numeric" }, "UTC");
const monthName = zonedFormat({ month: "long" }, "UTC");
const longDay = zonedFormat({ weekday: "long", day: "numeric", month: "long", year: "numeric" });

/** HH:MM of an instant on the family's clock. */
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
export const WEEKDAY_HEADS: readonly string[] = Array.from(
  { length: 7 },
  (_, i) => weekdayName.formatToParts(Date.UTC(2024, 0, 1 + i, 12)).find((p) => p.type === "weekday")?.value ?? "",
);

/** Long month name ("März") of month index 0 to 11. */
export function formatMonthName(monthIndex: number): string {
  return monthName.format(Date.UTC(2024, monthIndex, 1, 12));
}

/** "Montag, 2. März 2026", for accessible names of days. */
export function formatLongDay(date: Date): string {
  return longDay.format(date);
}

/** The colour an event of this calendar is drawn in; only "#rrggbb" colours are taken. */
export function calendarColor(color: string | null | undefined): string {
  return isColour(color) ? color : DEFAULT_CALENDAR_COLOR;
}
