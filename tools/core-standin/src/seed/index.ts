// The demo data the stand-in starts with, gathered from one file per area.
import type { Task } from "@pellora/contracts";

import { type DemoCalendars, demoCalendars } from "./calendar";
import { type DemoPeople, demoPeople } from "./people";
import { demoTasks } from "./tasks";

export type { DemoMember } from "./people";

export type DemoData = DemoPeople & DemoCalendars & { tasks: Task[] };

/** The demo family with its calendars and today's tasks around `now`. */
export function demoFamily(now: Date = new Date()): DemoData {
  const people = demoPeople();
  return { ...people, ...demoCalendars(people, now), tasks: demoTasks(people, now) };
}
