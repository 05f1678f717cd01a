// The time text of an agenda entry: a timed event's start on the family's clock, an
// all-day event's first and last day.
import type { CalendarEvent } from "@pellora/contracts";

import { addDaysToDateKey } from "../../../lib/dates";
import { formatDayLabel } from "../../../lib/germanFormat";
import { zonedFormat } from "../../../lib/zonedTime";

const startText = zonedFormat({
  weekday: "short",
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** "Mo., 02.03., 14:00" for a timed event; "Mo., 02.03." or "Mo., 02.03. - Di., 03.03." all day. */
export function agendaTimeText(event: Pick<CalendarEvent, "startAt" | "endAt" | "allDay">): string {
  if (!event.allDay) return startText.format(new Date(event.startAt));
  const first = event.startAt.slice(0, 10);
  const endKey = event.endAt.slice(0, 10);
  const last = endKey > first ? addDaysToDateKey(endKey, -1) : first;
  return last === first ? formatDayLabel(first) : `${formatDayLabel(first)} - ${formatDayLabel(last)}`;
}
