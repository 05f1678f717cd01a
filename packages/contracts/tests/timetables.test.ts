import { describe, expect, it } from "vitest";

import {
  EffectiveTimetable,
  TimetableCsvPreview,
  TimetableEntry,
  TimetableEntryInput,
  TimetableEntryUpdateInput,
  TimetableSummary,
  WebuntisLesson,
} from "../src";

const entry = {
  id: "e1",
  timetableVersionId: "v1",
  entryType: "LESSON",
  weekday: "MONDAY",
  periodNumber: 1,
  startTime: "08:00",
  endTime: "08:45",
  subject: "Mathe",
  room: null,
  teacher: null,
  note: null,
  position: 0,
};

describe("timetable records", () => {
  it.each<[string, object, boolean]>([
    ["a lesson", entry, true],
    [
      "a break without day, period or times",
      { ...entry, entryType: "BREAK", weekday: null, periodNumber: null, startTime: null, endTime: null },
      true,
    ],
    ["Sunday", { ...entry, weekday: "SUNDAY" }, false],
    ["a period of 0", { ...entry, periodNumber: 0 }, false],
    ["a time without leading zero", { ...entry, startTime: "8:00" }, false],
    ["an empty subject", { ...entry, subject: "" }, false],
    ["a negative position", { ...entry, position: -1 }, false],
    ["a missing room (null must be sent)", { ...entry, room: undefined }, false],
  ])("an entry: %s passes %s", (_name, value, ok) => {
    expect(TimetableEntry.safeParse(value).success).toBe(ok);
  });

  it("an entry input defaults to a lesson, trims, and names the missing lesson fields", () => {
    const result = TimetableEntryInput.safeParse({ subject: "  Mathe " });
    expect(result.success).toBe(false);
    expect(result.error?.issues.map((i) => [i.path.join("."), i.message])).toEqual([
      ["weekday", "weekday required for lessons"],
      ["startTime", "startTime required for lessons"],
      ["endTime", "endTime required for lessons"],
    ]);
    expect(TimetableEntryInput.parse({ entryType: "BREAK" })).toEqual({ entryType: "BREAK", subject: "Pause" });
    expect(
      TimetableEntryInput.parse({
        weekday: "MONDAY",
        startTime: "08:00",
        endTime: "08:45",
        subject: " Kunst ",
        room: " R1 ",
      }),
    ).toMatchObject({
      entryType: "LESSON",
      subject: "Kunst",
      room: "R1",
    });
    expect(TimetableEntryInput.safeParse({ entryType: "BREAK", room: "x".repeat(81) }).success).toBe(false);
    expect(TimetableEntryUpdateInput.parse({ subject: "Deutsch" })).toEqual({ subject: "Deutsch" });
  });

  it("a list item, an effective timetable and a CSV preview keep their shapes", () => {
    const timetable = {
      id: "t",
      familyId: "f",
      personId: "p",
      name: "Schule",
      active: true,
      createdAt: "x",
      updatedAt: "x",
    };
    expect(
      TimetableSummary.safeParse({
        timetable,
        personName: "Mia",
        status: "HOLIDAY",
        currentVersion: null,
        nextVersion: null,
      }).success,
    ).toBe(true);
    expect(
      EffectiveTimetable.safeParse({
        date: "2024-10-08",
        timetable: null,
        version: null,
        entries: [],
        active: false,
        inactiveReason: null,
      }).success,
    ).toBe(true);
    const preview = {
      entries: [{ entryType: "BREAK", subject: "Pause", periodNumber: null, position: 1 }],
      summary: { entryCount: 1, dayCount: 0, subjectCount: 0, warnings: [], errors: [] },
    };
    expect(TimetableCsvPreview.safeParse(preview).success).toBe(true);
    expect(
      TimetableCsvPreview.safeParse({ ...preview, entries: [{ entryType: "BREAK", subject: "Pause" }] }).success,
    ).toBe(false);
  });

  it("a WebUntis lesson: minutes 0 to 1440, optional long forms", () => {
    const lesson = {
      id: 1,
      date: "2024-11-04",
      startMinutes: 480,
      endMinutes: 1440,
      lessonNumber: null,
      subject: null,
      topic: null,
      room: null,
      teacher: null,
      change: null,
    };
    expect(WebuntisLesson.safeParse(lesson).success).toBe(true);
    expect(WebuntisLesson.safeParse({ ...lesson, endMinutes: 1441 }).success).toBe(false);
    expect(
      WebuntisLesson.safeParse({ ...lesson, change: { code: "x", label: null, kind: "MOVED", info: null } }).success,
    ).toBe(false);
  });
});
