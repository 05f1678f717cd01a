// Timetable weekday and status labels, the empty-row marker, and the table rows derived from
// entries (the grid draws them, the CSV export writes them).
import type { TimetableEntry, TimetableStatus, TimetableWeekday } from "./timetables";

export const TIMETABLE_WEEKDAY_LABELS: Record<TimetableWeekday, string> = {
  MONDAY: "Montag",
  TUESDAY: "Dienstag",
  WEDNESDAY: "Mittwoch",
  THURSDAY: "Donnerstag",
  FRIDAY: "Freitag",
  SATURDAY: "Samstag",
};

export const TIMETABLE_WEEKDAY_SHORT_LABELS: Record<TimetableWeekday, string> = {
  MONDAY: "Mo",
  TUESDAY: "Di",
  WEDNESDAY: "Mi",
  THURSDAY: "Do",
  FRIDAY: "Fr",
  SATURDAY: "Sa",
};

const STATUS_LABELS: Record<TimetableStatus, string> = {
  ACTIVE: "Aktiv",
  HOLIDAY: "In den Ferien",
  MANUALLY_SUSPENDED: "Ausgesetzt",
  FUTURE: "Noch nicht aktiv",
  ARCHIVED: "Abgelaufen",
  INACTIVE: "Inaktiv",
};

/** The German label of a timetable status; "Nicht aktiv" for null or anything unknown. */
export function timetableStatusLabel(status: string | null | undefined): string {
  return typeof status === "string" && Object.prototype.hasOwnProperty.call(STATUS_LABELS, status)
    ? STATUS_LABELS[status as TimetableStatus]
    : "Nicht aktiv";
}

/** Subject of the placeholder entry that keeps an otherwise empty table row stored. */
export const EMPTY_ROW_MARKER = "__PELLORA_EMPTY_TIMETABLE_ROW__";
const OLDER_EMPTY_ROW_MARKER = "__VESSA_EMPTY_TIMETABLE_ROW__";

/** True for either placeholder subject (the current and the older one). */
export const isEmptyRowMarker = (subject: string | null | undefined): boolean =>
  subject === EMPTY_ROW_MARKER || subject === OLDER_EMPTY_ROW_MARKER;

export interface TimetableRow {
  key: string;
  type: "LESSON" | "BREAK";
  periodNumber: number | null;
  /** HH:MM, or "" when not known. */
  startTime: string;
  endTime: string;
  position: number;
}

/** The smallest entry shape the rows need. */
export type RowSource = Pick<
  TimetableEntry,
  "id" | "entryType" | "periodNumber" | "startTime" | "endTime" | "position"
>;

/** One row per distinct position, in ascending order; a position holding a break is a break row. */
export function buildTimetableRows(entries: readonly RowSource[]): TimetableRow[] {
  const positions = [...new Set(entries.map((e) => e.position))].sort((a, b) => a - b);
  const rows = positions.map((position): TimetableRow => {
    const here = entries.filter((e) => e.position === position);
    const breakEntry = here.find((e) => e.entryType === "BREAK");
    if (breakEntry) {
      return { key: `break-${breakEntry.id}`, type: "BREAK", periodNumber: null, startTime: "", endTime: "", position };
    }
    const lesson = here.find((e) => e.entryType === "LESSON");
    const startTime = lesson?.startTime ?? "";
    const endTime = lesson?.endTime ?? "";
    return {
      key: `lesson-${position}-${startTime}-${endTime}`,
      type: "LESSON",
      periodNumber: lesson?.periodNumber ?? null,
      startTime,
      endTime,
      position,
    };
  });
  return fillBreakTimes(rows);
}

/** Break rows run from the end of the lesson row above to the start of the lesson row below. */
export function fillBreakTimes(rows: readonly TimetableRow[]): TimetableRow[] {
  return rows.map((row, index) => {
    if (row.type !== "BREAK") return row;
    let startTime = "";
    for (let i = index - 1; i >= 0; i--) {
      const above = rows[i]!;
      if (above.type === "LESSON") {
        startTime = above.endTime;
        break;
      }
    }
    let endTime = "";
    for (let i = index + 1; i < rows.length; i++) {
      const below = rows[i]!;
      if (below.type === "LESSON") {
        endTime = below.startTime;
        break;
      }
    }
    return { ...row, startTime, endTime };
  });
}
