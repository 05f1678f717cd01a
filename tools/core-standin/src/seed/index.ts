// The demo data the stand-in starts with, gathered from one file per area.
import { type DemoBoards, demoBoards } from "./boards";
import { type DemoPeople, demoPeople } from "./people";

export type { BoardPair } from "./boards";
export type { DemoMember } from "./people";

export type DemoData = DemoPeople & DemoBoards;

export function demoFamily(): DemoData {
  const people = demoPeople();
  return { ...people, ...demoBoards(people.family.id, people.members) };
}
