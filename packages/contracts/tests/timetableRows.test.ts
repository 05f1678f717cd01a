import { describe, expect, it } from "vitest";

import {
  buildTimetableRows,
  EMPTY_ROW_MARKER,
  isEmptyRowMarker,
  type TimetableEntry,
  timetableStatusLabel,
} from "../src";

let n = 0;
function entry(partial: Partial<TimetableEntry> & Pick<TimetableEntry, "position">): TimetableEntry {
  n += 1;
  return {
    id: `e${n}`,
    timetableVersionId: "v1",
    entryType: "LESSON",
    weekday: "MONDAY",
    periodNumber: null,
    startTime: null,
    endTime: null,
    subject: "Mathe",
    room: null,
    teacher: null,
    note: null,
    ...partial,
  };
}

const lesson = (position: number, startTime: string, endTime: string, periodNumber: number | null = position + 1) =>
  entry({ position, startTime, endTime, periodNumber });
const pause = (position: number, id?: string) =>
  entry({ position, entryType: "BREAK", weekday: null, subject: "Pause", ...(id ? { id } : {}) });
const placeholder = (position: number, startTime: string, endTime: string, subject = EMPTY_ROW_MARKER) =>
  entry({ position, startTime, endTime, periodNumber: position + 1, subject });

type RowView = [type: string, period: number | null, start: string, end: string, position: number];
const view = (entries: TimetableEntry[]): RowView[] =>
  buildTimetableRows(entries).map((r) => [r.type, r.periodNumber, r.startTime, r.endTime, r.position]);

describe("rows of the grid", () => {
  it.each<[string, TimetableEntry[], RowView[]]>([
    [
      "a break between two lessons runs from the end above to the start below",
      [lesson(0, "08:00", "08:45"), pause(1), lesson(2, "09:05", "09:50")],
      [
        ["LESSON", 1, "08:00", "08:45", 0],
        ["BREAK", null, "08:45", "09:05", 1],
        ["LESSON", 3, "09:05", "09:50", 2],
      ],
    ],
    [
      "a break at the top has no start; its end is the first lesson's start",
      [pause(0), lesson(1, "08:00", "08:45")],
      [
        ["BREAK", null, "", "08:00", 0],
        ["LESSON", 2, "08:00", "08:45", 1],
      ],
    ],
    [
      "a break at the bottom has no end",
      [lesson(0, "08:00", "08:45"), pause(1)],
      [
        ["LESSON", 1, "08:00", "08:45", 0],
        ["BREAK", null, "08:45", "", 1],
      ],
    ],
    [
      "two breaks in a row both look past each other to the lessons",
      [lesson(0, "08:00", "08:45"), pause(1), pause(2), lesson(3, "10:00", "10:45")],
      [
        ["LESSON", 1, "08:00", "08:45", 0],
        ["BREAK", null, "08:45", "10:00", 1],
        ["BREAK", null, "08:45", "10:00", 2],
        ["LESSON", 4, "10:00", "10:45", 3],
      ],
    ],
    [
      "positions with gaps keep their positions and order",
      [lesson(5, "10:00", "10:45"), lesson(0, "08:00", "08:45"), lesson(2, "09:00", "09:45")],
      [
        ["LESSON", 1, "08:00", "08:45", 0],
        ["LESSON", 3, "09:00", "09:45", 2],
        ["LESSON", 6, "10:00", "10:45", 5],
      ],
    ],
    [
      "an empty row (placeholder only) is a lesson row with its times",
      [lesson(0, "08:00", "08:45"), placeholder(1, "08:50", "09:35")],
      [
        ["LESSON", 1, "08:00", "08:45", 0],
        ["LESSON", 2, "08:50", "09:35", 1],
      ],
    ],
    [
      "the older placeholder marks an empty row the same way",
      [placeholder(0, "08:00", "08:45", "__VESSA_EMPTY_TIMETABLE_ROW__")],
      [["LESSON", 1, "08:00", "08:45", 0]],
    ],
    [
      "a position holding a break and lessons is a break row",
      [lesson(0, "08:00", "08:45"), pause(0)],
      [["BREAK", null, "", "", 0]],
    ],
    [
      "two lessons at one position: the first in list order gives the times",
      [lesson(0, "08:00", "08:45"), entry({ position: 0, weekday: "TUESDAY", startTime: "08:10", endTime: "08:55" })],
      [["LESSON", 1, "08:00", "08:45", 0]],
    ],
    [
      "a lesson without times or period gives empty texts and null",
      [entry({ position: 0 })],
      [["LESSON", null, "", "", 0]],
    ],
    ["no entries, no rows", [], []],
  ])("%s", (_name, entries, expected) => {
    expect(view(entries)).toEqual(expected);
  });

  it("keys name the break entry and the lesson row's position and times", () => {
    const rows = buildTimetableRows([lesson(0, "08:00", "08:45"), pause(1, "b-1"), entry({ position: 2 })]);
    expect(rows.map((r) => r.key)).toEqual(["lesson-0-08:00-08:45", "break-b-1", "lesson-2--"]);
  });
});

describe("labels and markers", () => {
  it.each([
    ["ACTIVE", "Aktiv"],
    ["HOLIDAY", "In den Ferien"],
    ["MANUALLY_SUSPENDED", "Ausgesetzt"],
    ["FUTURE", "Noch nicht aktiv"],
    ["ARCHIVED", "Abgelaufen"],
    ["INACTIVE", "Inaktiv"],
    [null, "Nicht aktiv"],
    ["SOMETHING", "Nicht aktiv"],
    ["toString", "Nicht aktiv"],
  ])("status %s reads %s", (status, label) => {
    expect(timetableStatusLabel(status)).toBe(label);
  });

  it.each([
    ["__PELLORA_EMPTY_TIMETABLE_ROW__", true],
    ["__VESSA_EMPTY_TIMETABLE_ROW__", true],
    ["Mathe", false],
    ["", false],
  ])("%s is a marker: %s", (subject, expected) => {
    expect(isEmptyRowMarker(subject)).toBe(expected);
  });
});
