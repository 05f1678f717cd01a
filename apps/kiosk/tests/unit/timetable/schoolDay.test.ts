import type { TimetableEntry, TimetableWeekday } from "@pellora/contracts";
import { EMPTY_ROW_MARKER } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import {
  currentSchoolDay,
  highlightedSchoolDay,
  minutesOf,
  weekdayOf,
} from "../../../src/features/timetable/schoolDay";
import { zonedDate } from "../../../src/lib/zonedTime";
import { entry } from "./timetableFixtures";

// 2024-10-07 is a Monday; times are on the family's clock.
const at = (day: number, time: string) => {
  const [h, m] = time.split(":").map(Number);
  return zonedDate(2024, 9, 7 + day, h, m);
};
const MON = 0,
  TUE = 1,
  FRI = 4,
  SAT = 5,
  SUN = 6;
const lesson = (weekday: TimetableWeekday, endTime: string | null, subject = "Mathe") =>
  entry({ position: 0, weekday, startTime: "08:00", endTime, subject });

describe("current school day of the widget", () => {
  const tuesdayAndWednesday = [lesson("TUESDAY", "13:15"), lesson("WEDNESDAY", "12:30")];
  it.each<[string, TimetableEntry[], Date, TimetableWeekday | null]>([
    ["Tuesday 14:00 after the last lesson at 13:15: Wednesday", tuesdayAndWednesday, at(TUE, "14:00"), "WEDNESDAY"],
    ["Tuesday at 13:15 sharp: still Tuesday", tuesdayAndWednesday, at(TUE, "13:15"), "TUESDAY"],
    [
      "a Tuesday lesson without end keeps Tuesday all day",
      [lesson("TUESDAY", null), lesson("WEDNESDAY", "12:30")],
      at(TUE, "23:59"),
      "TUESDAY",
    ],
    ["an unreadable end counts like none", [lesson("TUESDAY", "xx:yy" as string)], at(TUE, "23:00"), "TUESDAY"],
    [
      "Sunday: Monday when it has lessons",
      [lesson("MONDAY", "12:00"), lesson("TUESDAY", "12:00")],
      at(SUN, "10:00"),
      "MONDAY",
    ],
    ["Sunday: the next weekday with lessons", [lesson("THURSDAY", "12:00")], at(SUN, "10:00"), "THURSDAY"],
    [
      "Friday afternoon, lessons only Monday and Friday: Monday",
      [lesson("MONDAY", "12:00"), lesson("FRIDAY", "12:00")],
      at(FRI, "15:00"),
      "MONDAY",
    ],
    [
      "after today's end with lessons only today: today again, last in the cycle",
      [lesson("MONDAY", "12:00")],
      at(MON, "18:00"),
      "MONDAY",
    ],
    [
      "Saturday after school: Monday follows",
      [lesson("SATURDAY", "11:00"), lesson("MONDAY", "12:00")],
      at(SAT, "12:00"),
      "MONDAY",
    ],
    ["placeholders count as lessons", [lesson("WEDNESDAY", "09:00", EMPTY_ROW_MARKER)], at(MON, "10:00"), "WEDNESDAY"],
    [
      "breaks do not",
      [entry({ position: 0, entryType: "BREAK", weekday: null, subject: "Pause" })],
      at(MON, "10:00"),
      null,
    ],
  ])("%s", (_name, entries, now, expected) => {
    expect(currentSchoolDay(entries, now)).toBe(expected);
  });
});

describe("highlighted day of the profile page", () => {
  const week = [
    lesson("THURSDAY", "13:00"),
    lesson("FRIDAY", "15:30"),
    entry({ position: 1, weekday: "FRIDAY", endTime: "11:00" }),
  ];
  it.each<[string, Date, TimetableWeekday]>([
    ["Friday 16:00 after the last lesson at 15:30: Monday", at(FRI, "16:00"), "MONDAY"],
    ["Friday 15:30 sharp: Friday", at(FRI, "15:30"), "FRIDAY"],
    ["Saturday: Monday", at(SAT, "09:00"), "MONDAY"],
    ["Sunday: Monday", at(SUN, "09:00"), "MONDAY"],
    ["Thursday 14:00 after its 13:00 end: Friday", at(FRI - 1, "14:00"), "FRIDAY"],
    ["Tuesday without lessons: Tuesday", at(TUE, "20:00"), "TUESDAY"],
  ])("%s", (_name, now, expected) => {
    expect(highlightedSchoolDay(week, now)).toBe(expected);
  });
});

describe("helpers", () => {
  it.each<[string | null, number | null]>([
    ["08:15", 495],
    ["24:00", 1440],
    [null, null],
    ["", null],
    ["ab:cd", null],
    ["08", null],
  ])("minutes of %s", (time, expected) => {
    expect(minutesOf(time)).toBe(expected);
  });

  it("Sunday has no weekday", () => {
    expect(weekdayOf(at(SUN, "10:00"))).toBeNull();
    expect(weekdayOf(at(SAT, "10:00"))).toBe("SATURDAY");
  });
});
