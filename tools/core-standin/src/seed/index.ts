// The demo data the stand-in starts with, gathered from one file per area.
import type { TimetableData } from "../timetables/store";
import { type DemoBoards, demoBoards } from "./boards";
import { type DemoPeople, demoPeople } from "./people";
import { demoTimetables } from "./timetables";

export type { BoardPair } from "./boards";
export type { DemoMember } from "./people";

export type DemoData = DemoPeople & DemoBoards & { timetables: TimetableData };

/** Today's date in the family's time zone. */
export function familyToday(timezone: string, now: Date = new Date()): string {
  return new Intl.DateTimeFormat("en-CA", {
    timeZone: timezone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).format(now);
}

export function demoFamily(): DemoData {
  const people = demoPeople();
  return {
    ...people,
    ...demoBoards(people.family.id, people.members),
    timetables: demoTimetables(people.family.id, familyToday(people.family.timezone)),
  };
}
