// Every timetable the editor can make survives a CSV export and the import of that same file: the
// same rows in the same order, with the same lessons, breaks and empty rows, also where rows are
// out of time order or two rows have the same times.
import { buildTimetableRows, isEmptyRowMarker, type TimetableEntry, type TimetableWeekday } from "@pellora/contracts";
import { parseTimetableCsv, writeTimetableCsv } from "@pellora/contracts/timetableCsv";
import { describe, expect, it } from "vitest";

import {
  applyCell,
  changeRow,
  deleteRow,
  draftFromEntries,
  draftToGridEntry,
  entriesToSave,
  insertRow,
  openCell,
  type TimetableDraft,
} from "../../../src/features/timetable/editing";
import { entry } from "./timetableFixtures";

/** Mia's plan: two lessons, a break, a third lesson. */
const base = (): TimetableDraft =>
  draftFromEntries([
    entry({ position: 0, periodNumber: 1, startTime: "08:00", endTime: "08:45", subject: "Mathe" }),
    entry({
      position: 0,
      periodNumber: 1,
      startTime: "08:00",
      endTime: "08:45",
      weekday: "TUESDAY",
      subject: "Deutsch",
    }),
    entry({ position: 1, periodNumber: 2, startTime: "08:50", endTime: "09:35", subject: "Englisch", room: "R 2" }),
    entry({ position: 2, entryType: "BREAK", subject: "Pause" }),
    entry({ position: 3, periodNumber: 3, startTime: "09:55", endTime: "10:40", weekday: "FRIDAY", subject: "Sport" }),
  ]);

const fill = (draft: TimetableDraft, index: number, subject: string, day: TimetableWeekday = "WEDNESDAY") => {
  const row = draft.rows[index]!;
  const { cell } = openCell(draft.entries, day, row);
  return { ...draft, entries: applyCell(draft.entries, cell, { subject, room: "", teacher: "", note: "" }) };
};
const shift = (draft: TimetableDraft, index: number, startTime: string, endTime: string): TimetableDraft => {
  const row = draft.rows[index]!;
  return changeRow(draft, row, { ...row, startTime, endTime });
};

const OPERATIONS: [string, (d: TimetableDraft) => TimetableDraft][] = [
  ["as it is", (d) => d],
  ["a lesson row inserted at the top (same default times as the first row)", (d) => insertRow(d, 0, "LESSON", true)],
  ["an inserted row that overlaps the next one", (d) => fill(insertRow(d, 1, "LESSON", true), 1, "Musik")],
  ["an empty inserted row that overlaps the next one", (d) => insertRow(d, 1, "LESSON", true)],
  ["a break inserted between overlapping rows", (d) => insertRow(insertRow(d, 1, "LESSON", true), 2, "BREAK", true)],
  ["a break at the top", (d) => insertRow(d, 0, "BREAK", true)],
  ["a break at the bottom", (d) => insertRow(d, d.rows.length, "BREAK", true)],
  ["two breaks in a row", (d) => insertRow(d, 2, "BREAK", true)],
  ["the break deleted", (d) => deleteRow(d, d.rows[2]!, 2)],
  ["the first row deleted", (d) => deleteRow(d, d.rows[0]!, 0)],
  ["a row ending before the break's next lesson starts late", (d) => shift(d, 3, "11:00", "11:45")],
  ["a row moved before the one above by its times", (d) => shift(d, 1, "07:00", "07:45")],
  ["the last row moved to the start of the day", (d) => shift(d, 3, "07:10", "07:55")],
  ["a filled row at the top with the first row's times", (d) => fill(insertRow(d, 0, "LESSON", true), 0, "Musik")],
  [
    "two rows with the same times and lessons on the same day",
    (d) => fill(insertRow(d, 0, "LESSON", true), 0, "Musik", "MONDAY"),
  ],
  [
    "a row below given the same times, its lesson on a later day than the row above's",
    (d) => fill(shift(insertRow(d, 1, "LESSON", true), 1, "08:00", "08:45"), 1, "Musik", "THURSDAY"),
  ],
  ["a row given the times of the row below", (d) => shift(d, 0, "08:50", "09:35")],
];

const saved = (draft: TimetableDraft): TimetableEntry[] =>
  entriesToSave(draft.rows, draft.entries).map((e, i) => ({ ...draftToGridEntry(e), id: `s${i}` }));

/** What a person sees of a timetable: its rows in order, each with its lessons by day. */
function shape(
  entries: readonly Pick<
    TimetableEntry,
    | "entryType"
    | "weekday"
    | "periodNumber"
    | "startTime"
    | "endTime"
    | "subject"
    | "room"
    | "teacher"
    | "note"
    | "position"
  >[],
) {
  const withIds = entries.map((e, i) => ({ ...e, id: `x${i}` }));
  return buildTimetableRows(withIds).map((row) => ({
    type: row.type,
    periodNumber: row.type === "LESSON" ? row.periodNumber : null,
    startTime: row.startTime,
    endTime: row.endTime,
    lessons: withIds
      .filter((e) => e.position === row.position && e.entryType === "LESSON" && !isEmptyRowMarker(e.subject))
      .map((e) => `${e.weekday} ${e.subject} ${e.room ?? ""}`)
      .sort(),
  }));
}

describe("CSV export, then import of the same file", () => {
  it.each(OPERATIONS)("%s: the same timetable", (_name, operation) => {
    const entries = saved(operation(base()));
    const preview = parseTimetableCsv(writeTimetableCsv(entries));
    expect(preview.summary.errors).toEqual([]);
    const imported = preview.entries.map((e) => ({
      ...e,
      weekday: e.weekday ?? null,
      periodNumber: e.periodNumber ?? null,
      startTime: e.startTime ?? null,
      endTime: e.endTime ?? null,
      room: e.room ?? null,
      teacher: e.teacher ?? null,
      note: e.note ?? null,
    }));
    expect(shape(imported)).toEqual(shape(entries));
  });
});
