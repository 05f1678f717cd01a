// The state of a core on its first start: no family set up yet, nothing else either.
import type { DemoData } from ".";
import { demoFootball } from "./football";

/** The id the family gets when it is set up. */
export const NEW_FAMILY_ID = "family-1";

export function emptyFamily(): DemoData {
  return {
    hasFamily: false,
    family: { id: NEW_FAMILY_ID, name: "Familie", timezone: "Europe/Berlin", locale: "de-DE" },
    members: [],
    calendars: [],
    events: [],
    boards: {},
    tasks: [],
    timetables: { timetables: [], versions: [], entries: [], suspensions: [] },
    routineTemplates: [],
    routines: [],
    integrations: [],
    integrationSecrets: {},
    weatherLocations: [],
    notes: [],
    librarySync: [],
    canteenSync: [],
    // Nothing fetched yet; the daily allowance as a new core has it.
    football: { ...demoFootball(new Date()).football, days: {}, fetchedAt: {} },
  };
}
