import type { TimetableWeekday } from "@pellora/contracts";
import { EMPTY_ROW_MARKER, type TimetableRow } from "@pellora/contracts";
import { describe, expect, it, vi } from "vitest";

import {
  addLessonLength,
  applyCell,
  canApplyCell,
  changeRow,
  checkEntriesToSave,
  clearCell,
  deleteRow,
  draftFromEntries,
  entriesToSave,
  type EntryWriter,
  insertRow,
  openCell,
  rowTimeError,
  syncTimetableEntries,
  type TimetableDraft,
} from "../../../src/features/timetable/editing";
import { entry, lessonRow, previewLesson } from "./timetableFixtures";

const lessonAt = (
  position: number,
  start: string,
  end: string,
  weekday: TimetableWeekday = "MONDAY",
  subject = "Mathe",
) =>
  entry({
    id: `l${position}-${weekday}`,
    position,
    startTime: start,
    endTime: end,
    periodNumber: position + 1,
    weekday,
    subject,
  });

/** Six lesson rows from 08:00, 45 minutes each with 5-minute gaps. */
const sixRows = () =>
  draftFromEntries(
    Array.from({ length: 6 }, (_, i) => {
      const start = 8 * 60 + i * 50;
      const t = (m: number) => `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;
      return lessonAt(i, t(start), t(start + 45));
    }),
  );

const rowView = (d: TimetableDraft) => d.rows.map((r) => [r.type, r.periodNumber, r.startTime, r.endTime, r.position]);

describe("inserting rows", () => {
  it.each([
    ["an empty table", { rows: [], entries: [] } as TimetableDraft, 0, ["LESSON", 1, "08:00", "08:45", 0]],
    [
      "after a lesson ending 09:30",
      draftFromEntries([lessonAt(0, "08:45", "09:30")]),
      1,
      ["LESSON", 2, "09:30", "10:15", 1],
    ],
    [
      "after a lesson ending 23:30 (no wrap at midnight)",
      draftFromEntries([lessonAt(0, "22:45", "23:30")]),
      1,
      ["LESSON", 2, "23:30", "24:15", 1],
    ],
    [
      "after a lesson without end time",
      draftFromEntries([entry({ position: 0, periodNumber: 1, startTime: "08:00", endTime: null })]),
      1,
      ["LESSON", 2, "", "00:45", 1],
    ],
  ])("a lesson row into %s", (_name, draft, index, expected) => {
    const next = insertRow(draft, index, "LESSON", true);
    expect(rowView(next)[index]).toEqual(expected);
    expect(next.rows[index]!.key).toMatch(/^draft-/);
    expect(next.entries).toHaveLength(draft.entries.length);
  });

  it("in the middle of six lesson rows gets period 7 and leaves the periods below alone", () => {
    const next = insertRow(sixRows(), 3, "LESSON", true);
    expect(next.rows.map((r) => r.periodNumber)).toEqual([1, 2, 3, 7, 4, 5, 6]);
    expect(next.rows.map((r) => r.position)).toEqual([0, 1, 2, 3, 4, 5, 6]);
    expect(next.entries.map((e) => e.position)).toEqual([0, 1, 2, 4, 5, 6]);
  });

  it("a break row adds its Pause entry and shifts every entry below by one", () => {
    const next = insertRow(sixRows(), 2, "BREAK", true);
    expect(next.rows[2]).toMatchObject({ type: "BREAK", periodNumber: null, position: 2 });
    const pause = next.entries.find((e) => e.entryType === "BREAK")!;
    expect(pause).toMatchObject({ position: 2, subject: "Pause" });
    expect(pause.weekday).toBeUndefined();
    expect(next.entries.filter((e) => e.entryType === "LESSON").map((e) => e.position)).toEqual([0, 1, 3, 4, 5, 6]);
  });

  it("the parent editor derives the new break's times, the profile editor leaves them empty", () => {
    const derived = insertRow(sixRows(), 1, "BREAK", true).rows[1]!;
    const plain = insertRow(sixRows(), 1, "BREAK", false).rows[1]!;
    expect([derived.startTime, derived.endTime]).toEqual(["08:45", "08:50"]);
    expect([plain.startTime, plain.endTime]).toEqual(["", ""]);
  });

  it.each([
    ["08:00", "08:45"],
    ["", "00:45"],
    ["23:30", "24:15"],
    ["09:20", "10:05"],
  ])("%s plus a lesson is %s", (start, end) => {
    expect(addLessonLength(start)).toBe(end);
  });
});

describe("changing and deleting rows", () => {
  const withBreak = () =>
    draftFromEntries([
      lessonAt(0, "08:00", "08:45"),
      lessonAt(0, "08:00", "08:45", "TUESDAY"),
      entry({ id: "b1", position: 1, entryType: "BREAK", weekday: null, subject: "Pause" }),
      lessonAt(2, "09:05", "09:50"),
      entry({ id: "b2", position: 3, entryType: "BREAK", weekday: null, subject: "Pause" }),
      lessonAt(4, "10:10", "10:55"),
    ]);

  it("a new start time moves every lesson of the row and the end of the break above", () => {
    const d = withBreak();
    const row = d.rows[2]!;
    const next = changeRow(d, row, { ...row, startTime: "09:15" });
    expect(next.rows[1]).toMatchObject({ startTime: "08:45", endTime: "09:15" });
    expect(next.entries.filter((e) => e.position === 2).map((e) => e.startTime)).toEqual(["09:15"]);
  });

  it("a new end time moves the start of the break below; a new period reaches every lesson of the row", () => {
    const d = withBreak();
    const row = d.rows[0]!;
    const next = changeRow(changeRow(d, row, { ...row, endTime: "08:40" }), row, {
      ...row,
      endTime: "08:40",
      periodNumber: 9,
    });
    expect(next.rows[1]).toMatchObject({ startTime: "08:40", endTime: "09:05" });
    expect(next.entries.filter((e) => e.position === 0).map((e) => [e.weekday, e.endTime, e.periodNumber])).toEqual([
      ["MONDAY", "08:40", 9],
      ["TUESDAY", "08:40", 9],
    ]);
  });

  it("deleting a row removes all its entries and moves the rows below up, without deriving breaks", () => {
    const d = withBreak();
    const next = deleteRow(d, d.rows[2]!, 2);
    expect(rowView(next)).toEqual([
      ["LESSON", 1, "08:00", "08:45", 0],
      ["BREAK", null, "08:45", "09:05", 1],
      ["BREAK", null, "09:50", "10:10", 2],
      ["LESSON", 5, "10:10", "10:55", 3],
    ]);
    expect(next.entries.map((e) => [e.id, e.position])).toEqual([
      ["l0-MONDAY", 0],
      ["l0-TUESDAY", 0],
      ["b1", 1],
      ["b2", 2],
      ["l4-MONDAY", 3],
    ]);
  });

  it("loading renumbers stored positions with gaps, so an insertion keeps entries in their rows", () => {
    const d = draftFromEntries([
      lessonAt(0, "08:00", "08:45"),
      lessonAt(2, "09:00", "09:45"),
      lessonAt(5, "10:00", "10:45"),
    ]);
    expect(d.rows.map((r) => r.position)).toEqual([0, 1, 2]);
    const next = insertRow(d, 1, "LESSON", true);
    expect(next.entries.map((e) => [e.subject, e.startTime, e.position])).toEqual([
      ["Mathe", "08:00", 0],
      ["Mathe", "09:00", 2],
      ["Mathe", "10:00", 3],
    ]);
    expect(next.rows.map((r) => r.startTime)).toEqual(["08:00", "08:45", "09:00", "10:00"]);
  });
});

describe("cells", () => {
  const rowOnlyPlaceholder = () =>
    draftFromEntries([
      entry({
        id: "p0",
        position: 0,
        periodNumber: 1,
        startTime: "08:00",
        endTime: "08:45",
        subject: EMPTY_ROW_MARKER,
      }),
    ]);

  it("a Monday cell of a placeholder row opens empty; applying adds the lesson and drops the placeholder", () => {
    const d = rowOnlyPlaceholder();
    const opened = openCell(d.entries, "MONDAY", d.rows[0]!);
    expect(opened.cell.entry).toBeNull();
    expect(opened.draft).toEqual({ subject: "", room: "", teacher: "", note: "" });
    const entries = applyCell(d.entries, opened.cell, {
      subject: "  Kunst ",
      room: " ",
      teacher: "Hr. Lenz ",
      note: "",
    });
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({
      entryType: "LESSON",
      weekday: "MONDAY",
      periodNumber: 1,
      startTime: "08:00",
      endTime: "08:45",
      position: 0,
      subject: "Kunst",
      room: null,
      teacher: "Hr. Lenz",
      note: null,
    });
    expect(entries[0]!.id).toBeUndefined();
  });

  it("an entry with the older marker counts as a lesson and is not dropped", () => {
    const d = draftFromEntries([
      entry({
        id: "old",
        position: 0,
        periodNumber: 1,
        startTime: "08:00",
        endTime: "08:45",
        subject: "__VESSA_EMPTY_TIMETABLE_ROW__",
      }),
    ]);
    const opened = openCell(d.entries, "TUESDAY", d.rows[0]!);
    const entries = applyCell(d.entries, opened.cell, { subject: "Sport", room: "", teacher: "", note: "" });
    expect(entries.map((e) => e.subject)).toEqual(["__VESSA_EMPTY_TIMETABLE_ROW__", "Sport"]);
  });

  it("editing a stored lesson keeps its id and client id, clearing removes it but keeps the row", () => {
    const d = draftFromEntries([lessonAt(0, "08:00", "08:45")]);
    const opened = openCell(d.entries, "MONDAY", d.rows[0]!);
    expect(opened.draft.subject).toBe("Mathe");
    const edited = applyCell(d.entries, opened.cell, { ...opened.draft, subject: "Physik" });
    expect(edited).toEqual([expect.objectContaining({ id: "l0-MONDAY", clientId: "l0-MONDAY", subject: "Physik" })]);
    const cleared = clearCell(edited, opened.cell);
    expect(cleared).toEqual([]);
    const toSave = entriesToSave(d.rows, cleared);
    expect(toSave).toEqual([
      expect.objectContaining({
        subject: EMPTY_ROW_MARKER,
        weekday: "MONDAY",
        position: 0,
        startTime: "08:00",
        clientId: `empty-${d.rows[0]!.key}`,
      }),
    ]);
  });

  it.each<[string, string, Partial<TimetableRow>, boolean]>([
    ["a subject and a proper row", "Mathe", {}, true],
    ["a subject of blanks", "   ", {}, false],
    ["a row ending at its start", "Mathe", { endTime: "08:00" }, false],
    ["a row ending before its start", "Mathe", { endTime: "07:30" }, false],
  ])("applying with %s: %s", (_name, subject, rowPatch, allowed) => {
    const row = lessonRow(rowPatch);
    expect(canApplyCell({ subject, room: "", teacher: "", note: "" }, row)).toBe(allowed);
  });

  it.each<[Partial<TimetableRow>, string | null]>([
    [{}, null],
    [{ type: "BREAK", startTime: "", endTime: "" }, null],
    [{ startTime: "" }, "Zeile hat keine vollständige Zeitangabe. Stunden ohne Zeit können nicht gespeichert werden."],
    [{ endTime: "" }, "Zeile hat keine vollständige Zeitangabe. Stunden ohne Zeit können nicht gespeichert werden."],
    [{ endTime: "08:00" }, "Endzeit liegt vor der Startzeit der Zeile. Zeiten korrigieren."],
  ])("row time error of %o", (patch, expected) => {
    const row = lessonRow(patch);
    expect(rowTimeError(row)).toBe(expected);
  });
});

describe("saving", () => {
  /** The stored entry that keeps an empty second-period row. */
  const placeholder = () =>
    entry({ id: "p1", position: 1, periodNumber: 2, startTime: "09:00", endTime: "09:45", subject: EMPTY_ROW_MARKER });

  it("entries to store: old placeholders go, fresh ones for empty lesson rows, sorted by position", () => {
    const d = draftFromEntries([
      placeholder(),
      lessonAt(2, "10:00", "10:45"),
      entry({ id: "b", position: 0, entryType: "BREAK", weekday: null, subject: "Pause" }),
    ]);
    const toSave = entriesToSave(d.rows, d.entries);
    expect(toSave.map((e) => [e.position, e.subject, e.id])).toEqual([
      [0, "Pause", "b"],
      [1, EMPTY_ROW_MARKER, undefined],
      [2, "Mathe", "l2-MONDAY"],
    ]);
  });

  function fakeWriter() {
    const log: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const writer: EntryWriter = {
      deleteTimetableEntry: vi.fn(async (id: string) => {
        log.push(`delete ${id}`);
        await gate;
        log.push(`deleted ${id}`);
        return {};
      }),
      updateTimetableEntry: vi.fn(async (id: string) => {
        log.push(`update ${id}`);
        return {};
      }),
      createTimetableEntry: vi.fn(async (versionId: string, input) => {
        log.push(`create ${versionId} ${input.subject}`);
        return {};
      }),
    };
    return { writer, log, release };
  }

  it("saving an unchanged version with placeholders deletes them first, then updates and creates", async () => {
    const stored = [lessonAt(0, "08:00", "08:45"), placeholder()];
    const d = draftFromEntries(stored);
    const { writer, log, release } = fakeWriter();
    const done = syncTimetableEntries(writer, "v1", stored, entriesToSave(d.rows, d.entries), "tok");
    await Promise.resolve();
    expect(log).toEqual(["delete p1"]);
    release();
    await done;
    expect(log).toEqual(["delete p1", "deleted p1", "update l0-MONDAY", `create v1 ${EMPTY_ROW_MARKER}`]);
    expect(writer.updateTimetableEntry).toHaveBeenCalledWith(
      "l0-MONDAY",
      { ...previewLesson, room: null, teacher: null, note: null },
      "tok",
    );
  });

  it("the first failure fails the save; a break's body leaves out the fields it lacks", async () => {
    const writer: EntryWriter = {
      deleteTimetableEntry: vi.fn(async () => ({})),
      updateTimetableEntry: vi.fn(async () => ({})),
      createTimetableEntry: vi.fn(async () => {
        throw new Error("Eintrag abgelehnt.");
      }),
    };
    const toStore = [{ clientId: "c", entryType: "BREAK" as const, position: 1, subject: "Pause" }];
    await expect(syncTimetableEntries(writer, "v1", [], toStore, "t")).rejects.toThrow("Eintrag abgelehnt.");
    expect(writer.createTimetableEntry).toHaveBeenCalledWith(
      "v1",
      { entryType: "BREAK", subject: "Pause", room: null, teacher: null, note: null, position: 1 },
      "t",
    );
  });
});

describe("checking a save before the first request", () => {
  const rowOf = lessonRow;
  it.each<[string, TimetableRow[], TimetableDraft["entries"], string | null]>([
    ["a proper lesson row", [rowOf()], [], null],
    ["a break row without times", [rowOf({ type: "BREAK", startTime: "", endTime: "" })], [], null],
    [
      "a lesson row without end time",
      [rowOf(), rowOf({ position: 1, endTime: "" })],
      [],
      "Zeile 2: Zeile hat keine vollständige Zeitangabe. Stunden ohne Zeit können nicht gespeichert werden.",
    ],
    [
      "a lesson row ending at its start",
      [rowOf({ endTime: "08:00" })],
      [],
      "Zeile 1: Endzeit liegt vor der Startzeit der Zeile. Zeiten korrigieren.",
    ],
    [
      "a lesson without a day",
      [rowOf()],
      [{ clientId: "c", entryType: "LESSON", subject: "Mathe", startTime: "08:00", endTime: "08:45", position: 0 }],
      "Zeile 1: Der Eintrag „Mathe“ ist unvollständig und kann nicht gespeichert werden.",
    ],
  ])("%s", (_name, rows, entries, message) => {
    const check = () => checkEntriesToSave(rows, entriesToSave(rows, entries));
    if (message === null) expect(check).not.toThrow();
    else expect(check).toThrow(message);
  });

  it("refuses before deleting anything", async () => {
    const stored = [lessonAt(0, "08:00", "08:45")];
    const d = draftFromEntries(stored);
    const broken = changeRow(d, d.rows[0]!, { ...d.rows[0]!, endTime: "" });
    const writer = { deleteTimetableEntry: vi.fn(), updateTimetableEntry: vi.fn(), createTimetableEntry: vi.fn() };
    const save = async () => {
      const toStore = entriesToSave(broken.rows, broken.entries);
      checkEntriesToSave(broken.rows, toStore);
      await syncTimetableEntries(writer, "v1", stored, toStore, "tok");
    };
    await expect(save()).rejects.toThrow("Zeile 1:");
    expect(writer.deleteTimetableEntry).not.toHaveBeenCalled();
  });
});
