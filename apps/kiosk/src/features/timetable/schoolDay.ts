// Which school day the read-only views show or highlight at a given moment.
import { TIMETABLE_WEEKDAYS, type TimetableEntry, type TimetableWeekday } from "@pellora/contracts";

import { inZone } from "../../lib/zonedTime";

type DayEntry = Pick<TimetableEntry, "entryType" | "weekday" | "endTime">;

/** The family's weekday of a moment; Sunday has none. */
export function weekdayOf(moment: Date): TimetableWeekday | null {
  const day = inZone(moment).getDay();
  return day === 0 ? null : TIMETABLE_WEEKDAYS[day - 1]!;
}

/** The lessons of a weekday, empty-row placeholders included. */
export const lessonsOf = <E extends DayEntry>(entries: readonly E[], weekday: TimetableWeekday): E[] =>
  entries.filter((e) => e.entryType === "LESSON" && e.weekday === weekday);

/** HH:MM as minutes of the day, or null when it cannot be read. */
export function minutesOf(time: string | null | undefined): number | null {
  if (!time) return null;
  const [h, m] = time.split(":");
  const hours = Number(h);
  const minutes = Number(m);
  if (h === undefined || m === undefined || h.trim() === "" || m.trim() === "") return null;
  return Number.isFinite(hours) && Number.isFinite(minutes) ? hours * 60 + minutes : null;
}

/**
 * The widget's current school day: today while one of today's lessons has not ended (or has an
 * end that cannot be read), else the next weekday with lessons, today coming last.
 */
export function currentSchoolDay(entries: readonly DayEntry[], now: Date): TimetableWeekday | null {
  const today = weekdayOf(now);
  const local = inZone(now);
  const nowMinutes = local.getHours() * 60 + local.getMinutes();
  if (today) {
    const running = lessonsOf(entries, today).some((e) => {
      const end = minutesOf(e.endTime);
      return end === null || nowMinutes <= end;
    });
    if (running) return today;
  }
  const start = today ? TIMETABLE_WEEKDAYS.indexOf(today) + 1 : 0;
  for (let i = 0; i < TIMETABLE_WEEKDAYS.length; i++) {
    const day = TIMETABLE_WEEKDAYS[(start + i) % TIMETABLE_WEEKDAYS.length]!;
    if (lessonsOf(entries, day).length > 0) return day;
  }
  return null;
}

const SCHOOL_WEEK: TimetableWeekday[] = ["MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY"];

/**
 * The profile page's highlighted day: Monday at the weekend; on a school day today until its
 * last lesson has ended, then the next school day.
 */
export function highlightedSchoolDay(entries: readonly DayEntry[], now: Date): TimetableWeekday {
  const today = weekdayOf(now);
  if (today === null || today === "SATURDAY") return "MONDAY";
  const ends = lessonsOf(entries, today)
    .map((e) => e.endTime)
    .filter((t): t is string => Boolean(t))
    .sort();
  const latest = ends[ends.length - 1];
  const pad = (n: number) => String(n).padStart(2, "0");
  const local = inZone(now);
  const nowText = `${pad(local.getHours())}:${pad(local.getMinutes())}`;
  if (latest === undefined || !(nowText > latest)) return today;
  return SCHOOL_WEEK[(SCHOOL_WEEK.indexOf(today) + 1) % SCHOOL_WEEK.length]!;
}
