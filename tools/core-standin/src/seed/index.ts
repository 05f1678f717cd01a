// The demo data the stand-in starts with, gathered from one file per area.
import { type DemoPeople, demoPeople } from "./people";

export type { DemoMember } from "./people";

export type DemoData = DemoPeople;

export function demoFamily(): DemoData {
  return { ...demoPeople() };
}
