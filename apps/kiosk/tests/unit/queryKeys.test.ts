import { partialMatchKey, type QueryKey } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";

import { queryKeys as k } from "../../src/api/queryKeys";
import { LIVE_REFRESH_KEYS } from "../../src/features/live/liveRefresh";

// A change invalidates the shorter key; every cached query whose key begins with it refetches.
describe("query keys: what an invalidation reaches", () => {
  it.each<[string, QueryKey, QueryKey, boolean]>([
    ["all dashboards", k.dashboard(), k.personalDashboard(null), true],
    ["all dashboards", k.dashboard(), k.userDashboard("u1"), true],
    ["all dashboards", k.dashboard(), k.familyDashboard(), true],
    ["not the layout drafts", k.dashboard(), k.dashboardDraft("family"), false],
    ["all layouts", k.dashboardLayout(), k.dashboardDraft("user:u1"), true],
    ["all task lists", k.tasks(), k.adminTasks(), true],
    ["not one task", k.tasks(), k.task("t1"), false],
    ["every event range", k.calendarEvents(), k.familyCalendarEvents("a", "b"), true],
    ["one calendar's events", k.calendarEvents(), k.calendarEventsIn("c1", "LIST", "a", "b"), true],
    ["not the calendar list", k.calendarEvents(), k.calendars(), false],
    ["a person's timetable on each day", k.userTimetable("p1"), k.userTimetableOn("p1", "2026-12-17"), true],
    ["not another person's", k.userTimetable("p1"), k.userTimetableOn("p2", "2026-12-17"), false],
    ["a timetable on each day", k.timetable("tt1"), k.timetableOn("tt1", "2026-12-17"), true],
    ["every timetable list", k.timetables(), k.adminTimetables("2026-12-17", ["p1"]), true],
    ["every suggestion", k.timetableSuggestions(), k.personTimetableSuggestions("p1"), true],
    ["every sync job page", k.syncJobs(), k.syncJobsBy({ limit: 50 }), true],
    ["a whole group", k.group("timetable"), k.userTimetableOn("p1", "2026-12-17"), true],
    ["only its own group", k.group("timetable"), k.timetables(), false],
  ])("%s: %j reaches %j is %s", (_what, invalidated, cached, reached) => {
    expect(partialMatchKey(cached, invalidated)).toBe(reached);
  });

  it("the live refresh reaches the board's dashboards, tasks and events", () => {
    const reached = (key: QueryKey) => LIVE_REFRESH_KEYS.some((group) => partialMatchKey(key, [group]));
    expect(
      [k.personalDashboard("u1"), k.familyDashboard(), k.adminTasks(), k.familyCalendarEvents("a", "b")].every(reached),
    ).toBe(true);
    expect(reached(k.users())).toBe(false);
  });
});
