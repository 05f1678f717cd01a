// The demo data the stand-in starts with, gathered from one file per area.
import type { RoutineInstance, RoutineTemplate, Task } from "@pellora/contracts";
import { zoneDateKey } from "@pellora/contracts";

import type { TimetableData } from "../timetables/store";
import { type DemoBoards, demoBoards } from "./boards";
import { type DemoCalendars, demoCalendars } from "./calendar";
import { type DemoFootball, demoFootball } from "./football";
import { lapsedGoogleCalendar } from "./googleCalendar";
import { type DemoIntegrations, demoIntegrations } from "./integrations";
import { type DemoNotes, demoNotes } from "./notes";
import { type DemoPeople, demoPeople } from "./people";
import { demoRoutineTemplates } from "./routines";
import { type DemoSchoolAccounts, demoSchoolAccounts } from "./schoolAccounts";
import { demoTasks } from "./tasks";
import { demoTimetables } from "./timetables";
import { type DemoWeather, demoWeather } from "./weather";

export type { BoardPair } from "./boards";
export { emptyFamily } from "./empty";
export type { DemoMember } from "./people";

export type DemoData = DemoPeople &
  DemoCalendars &
  DemoBoards &
  DemoIntegrations &
  DemoNotes &
  DemoFootball &
  DemoSchoolAccounts &
  DemoWeather & {
    tasks: Task[];
    timetables: TimetableData;
    routineTemplates: RoutineTemplate[];
    routines: RoutineInstance[];
    /** False until the first-run set-up has made the family. */
    hasFamily: boolean;
  };

/** Today's date in the family's time zone. */
export function familyToday(timezone: string, now: Date = new Date()): string {
  return zoneDateKey(now, timezone);
}

/** The demo family with its calendars, today's tasks and timetables around `now`. */
export function demoFamily(now: Date = new Date()): DemoData {
  const people = demoPeople();
  const calendars = demoCalendars(people, now);
  calendars.calendars.push(lapsedGoogleCalendar(people, new Date(now.getTime() - 3 * 3600_000).toISOString()));
  return {
    hasFamily: true,
    ...people,
    ...calendars,
    ...demoBoards(people.family.id, people.members),
    tasks: demoTasks(people, now),
    timetables: demoTimetables(people.family.id, familyToday(people.family.timezone, now)),
    ...demoSchoolAccounts(people.members, familyToday(people.family.timezone, now), now),
    routineTemplates: demoRoutineTemplates(people),
    routines: [],
    ...demoIntegrations(people.members, now),
    ...demoWeather(people.family.id),
    ...demoNotes(people, now),
    ...demoFootball(now),
  };
}
