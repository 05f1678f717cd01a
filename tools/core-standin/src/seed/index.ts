// The demo data the stand-in starts with, gathered from one file per area.
import { type DemoPeople, demoPeople } from "./people";
import { type DemoVision, demoVision } from "./vision";

export type { DemoMember } from "./people";
export type { DemoFaceIdentity } from "./vision";

export type DemoData = DemoPeople & DemoVision;

export function demoFamily(): DemoData {
  return { ...demoPeople(), ...demoVision() };
}
