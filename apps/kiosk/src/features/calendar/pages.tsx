// The calendar pages by their page key in the route table, each loaded on first use.
import { type ComponentType, lazy } from "react";

const FamilyCalendarPage = lazy(() => import("./FamilyCalendarPage").then((m) => ({ default: m.FamilyCalendarPage })));

export const calendarPages: Record<string, ComponentType> = {
  calendar: FamilyCalendarPage,
};
