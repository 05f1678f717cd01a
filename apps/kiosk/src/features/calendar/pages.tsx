// The calendar pages by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const FamilyCalendarPage = lazyPart(() =>
  import("./FamilyCalendarPage").then((m) => ({ default: m.FamilyCalendarPage })),
);

export const calendarPages: Record<string, ComponentType> = {
  calendar: FamilyCalendarPage,
};
