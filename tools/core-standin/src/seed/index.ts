// The demo data the stand-in starts with, gathered from one file per area.
import type { RoutineTemplate, Task } from "@pellora/contracts";

import type { TimetableData } from "../timetables/store";
import { type DemoBoards, demoBoards } from "./boards";
import { type DemoCalendars, demoCalendars } from "./calendar";
import { lapsedGoogleCalendar } from "./googleCalendar";
import { type DemoPeople, demoPeople } from "./people";
import { demoRoutineTemplates } from "./routineTemplates";
import { demoTasks } from "./tasks";
import { demoTimetables } from "./timetables";

export type { BoardPair } from "./boards";
export type { DemoMember } from "./people";

export type DemoData = DemoPeople &
  DemoCalendars &
  DemoBoards & { tasks: Task[]; timetables: TimetableData; routineTemplates: RoutineTemplate[] };

/** Today's date in the family's time zone. */
export function familyToday(timezone: string, now: Date = new Date()): string {
  return new Intl.DateTimeFormat("en-CA", {
    timeZone: timezone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).format(now);
}

/** The demo family with its calendars, today's tasks and timetables around `now`. */
export function demoFamily(now: Date = new Date()): DemoData {
  const people = demoPeople();
  const calendars = demoCalendars(people, now);
  calendars.calendars.push(lapsedGoogleCalendar(people, new Date(now.getTime() - 3 * 3600_000).toISOString()));
  return {
    ...people,
    ...calendars,
    ...demoBoards(people.family.id, people.members),
    tasks: demoTasks(people, now),
    routineTemplates: demoRoutineTemplates(people),
    timetables: demoTimetables(people.family.id, familyToday(people.family.timezone, now)),
  };
}
