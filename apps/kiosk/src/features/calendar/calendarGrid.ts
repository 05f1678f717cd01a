// What the day, week and month bodies of the calendar share: the props the view hands them and
// the days they draw on the family's calendar.
import type { CalendarEvent } from "@pellora/contracts";

import { inZone, zonedDate } from "../../lib/zonedTime";
import type { PlacedEvent } from "./calendarDays";

export interface CalendarBodyProps {
  placed: readonly PlacedEvent[];
  days: readonly Date[];
  stickyHeaders: boolean;
  compactEmptyRows: boolean;
  onSelectEvent: (event: CalendarEvent) => void;
  onDayChosen: (day: Date) => void;
}

/** The instant `hour`:00 on the family's clock on the day of `day`. */
export function atLocalHour(day: Date, hour = 0): Date {
  const local = inZone(day);
  return zonedDate(local.getFullYear(), local.getMonth(), local.getDate(), hour);
}

/** Whether `day` lies in month `month` (0 to 11) on the family's calendar. */
export function inMonth(day: Date, month: number): boolean {
  return inZone(day).getMonth() === month;
}
