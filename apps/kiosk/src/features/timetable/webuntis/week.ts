// The WebUntis week: one column per weekday, and the time grid with its slots and lanes.
import { TIMETABLE_WEEKDAYS, type TimetableWeekday, type WebuntisDay, type WebuntisLesson } from "@pellora/contracts";

export interface WeekColumn {
  weekday: TimetableWeekday;
  /** The date of the first fetched day with this weekday. */
  date: string;
  lessons: WebuntisLesson[];
}

/** Lessons of all days joined per weekday, in the order of the days; empty weekdays left out. */
export function weekColumns(days: readonly WebuntisDay[]): WeekColumn[] {
  return TIMETABLE_WEEKDAYS.flatMap((weekday) => {
    const matching = days.filter((d) => d.weekday === weekday);
    const lessons = matching.flatMap((d) => d.lessons);
    return lessons.length > 0 ? [{ weekday, date: matching[0]!.date, lessons }] : [];
  });
}

export type Slot = { kind: "lesson"; start: number } | { kind: "break"; start: number; end: number };

/** A gap between busy spans of at least this many minutes is a break. */
const MIN_BREAK = 5;

/** One lesson slot per distinct start, one break slot per gap of five minutes or more. */
export function timeSlots(lessons: readonly WebuntisLesson[]): Slot[] {
  const starts = [...new Set(lessons.map((l) => l.startMinutes))];
  const sorted = [...lessons].sort((a, b) => a.startMinutes - b.startMinutes);
  const spans: { start: number; end: number }[] = [];
  for (const lesson of sorted) {
    const last = spans[spans.length - 1];
    if (last && lesson.startMinutes <= last.end) last.end = Math.max(last.end, lesson.endMinutes);
    else spans.push({ start: lesson.startMinutes, end: lesson.endMinutes });
  }
  const breaks: Slot[] = [];
  for (let i = 1; i < spans.length; i++) {
    const gap = spans[i]!.start - spans[i - 1]!.end;
    if (gap >= MIN_BREAK) breaks.push({ kind: "break", start: spans[i - 1]!.end, end: spans[i]!.start });
  }
  const slots: Slot[] = [...starts.map((start): Slot => ({ kind: "lesson", start })), ...breaks];
  return slots.sort((a, b) => a.start - b.start || (a.kind === b.kind ? 0 : a.kind === "lesson" ? -1 : 1));
}

/** Each lesson's lane in its column: the first lane free at its start, else a new one. */
export function assignLanes(lessons: readonly WebuntisLesson[]): { lanes: number; laneOf: Map<number, number> } {
  const ends: number[] = [];
  const laneOf = new Map<number, number>();
  for (const lesson of lessons) {
    let lane = ends.findIndex((end) => end <= lesson.startMinutes);
    if (lane === -1) {
      lane = ends.length;
      ends.push(lesson.endMinutes);
    } else {
      ends[lane] = lesson.endMinutes;
    }
    laneOf.set(lesson.id, lane);
  }
  return { lanes: Math.max(1, ends.length), laneOf };
}

/** The slot rows a lesson covers: from its start's slot over every slot starting before its end. */
export function slotSpan(slots: readonly Slot[], lesson: WebuntisLesson): { first: number; count: number } {
  const first = slots.findIndex((s) => s.kind === "lesson" && s.start === lesson.startMinutes);
  let count = 0;
  for (let i = first; i >= 0 && i < slots.length; i++) {
    const s = slots[i]!;
    if (s.start >= lesson.startMinutes && s.start < lesson.endMinutes) count += 1;
    else if (s.start >= lesson.endMinutes) break;
  }
  return { first, count: Math.max(1, count) };
}
