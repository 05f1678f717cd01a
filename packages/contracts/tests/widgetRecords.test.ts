import { describe, expect, it } from "vitest";

import {
  DashboardLayout,
  FamilyDashboard,
  WEATHER_ATTRIBUTION,
  Widget,
  WIDGET_RECORDS,
  WIDGET_SETTINGS_RECORDS,
  WIDGET_TYPES,
} from "../src";

const widget = (widgetType: string, settings: unknown = {}, renderData: unknown = null) => ({
  id: "w1",
  layoutId: "l1",
  title: "Test",
  position: { x: 0, y: 0, w: 12, h: 4, minW: 1, minH: 2 },
  enabled: true,
  status: "READY",
  createdAt: "2026-12-14T08:00:00Z",
  updatedAt: "2026-12-14T08:00:00Z",
  widgetType,
  settings,
  renderData,
});

const layout = (widgets: unknown[]) => ({
  id: "l1",
  familyId: "f1",
  scope: { type: "FAMILY" },
  status: "PUBLISHED",
  version: 1,
  widgets,
  createdAt: "2026-12-14T08:00:00Z",
  updatedAt: "2026-12-14T08:00:00Z",
  publishedAt: null,
});

const home = (widgets: unknown[]) => ({
  date: "2026-12-14",
  eventsToday: [],
  upcomingFamilyEvents: [],
  familyTasks: [],
  profiles: [],
  starTotals: [],
  widgets,
  summary: { activeProfiles: 0, openFamilyTasks: 0, profileTimeoutSeconds: 60 },
});

const tasksContent = { tasks: [], progress: { completed: 0, total: 0 }, generatedAt: "2026-12-14T08:00:00Z" };

describe("Widget", () => {
  it("lists the types in one place, each with both records", () => {
    expect(WIDGET_TYPES).toEqual(Object.keys(WIDGET_RECORDS));
    expect(WIDGET_TYPES).toHaveLength(16);
    expect(Object.keys(WIDGET_SETTINGS_RECORDS)).toEqual(WIDGET_TYPES);
  });

  it.each(WIDGET_TYPES)("%s: settings the answer lacks take the record's defaults", (type) => {
    const read = Widget.parse(widget(type));
    expect(read.settings).toEqual(WIDGET_RECORDS[type].settings.parse({}));
  });

  it("fills a missing field and keeps the ones sent", () => {
    const read = Widget.parse(widget("calendar.agenda", { maxEvents: 3, unknown: true }));
    expect(read.settings).toEqual({
      calendarIds: [],
      maxEvents: 3,
      showOverdueMinutes: 60,
      days: 7,
      adjustHeight: false,
    });
    const advice = Widget.parse(widget("weather.daily-advice", { thresholds: { umbrellaRainMm: 2, extra: 1 } }));
    expect(advice.widgetType === "weather.daily-advice" && advice.settings.thresholds).toEqual({
      ...WIDGET_RECORDS["weather.daily-advice"].settings.parse({}).thresholds,
      umbrellaRainMm: 2,
    });
  });

  it.each([
    ["an unknown type", widget("space.station")],
    ["settings of the wrong kind", widget("tasks.today", { showCompleted: "x" })],
    ["settings out of bounds", widget("calendar.agenda", { maxEvents: 21 })],
    ["settings that are no object", widget("notes.board", "nonsense")],
    ["content of another type", widget("weather.today-hourly", {}, tasksContent)],
    ["content that fits no record", widget("tasks.today", {}, { kaputt: true })],
    ["content that lacks a field", widget("tasks.today", {}, { tasks: [], generatedAt: "2026-12-14T08:00:00Z" })],
    [
      "content of the routines widget",
      widget("parent.verifications", {}, { routines: [], progress: { completed: 0, total: 0 } }),
    ],
    ["a radar address that is not http(s)", widget("weather.rain-radar", {}, { wmsUrl: "javascript:alert(1)" })],
    ["a canteen with both lists switched off", widget("canteen.pca", { showReservations: false, showBookings: false })],
    ["a weather credit other than the core's", widget("weather.multi-day", {}, { attribution: "Anything" })],
  ])("makes the whole answer invalid with %s", (_case, bad) => {
    const good = widget("tasks.today", {}, tasksContent);
    expect(Widget.safeParse(bad).success).toBe(false);
    expect(DashboardLayout.safeParse(layout([good])).success).toBe(true);
    expect(DashboardLayout.safeParse(layout([good, bad])).success).toBe(false);
    expect(FamilyDashboard.safeParse(home([good, bad])).success).toBe(false);
  });

  it("reads content through the type's record", () => {
    const weather = {
      location: null,
      fetchedAt: null,
      current: null,
      todayHourly: [],
      nextDays: [],
      attribution: WEATHER_ATTRIBUTION,
    };
    expect(Widget.parse(widget("weather.multi-day", {}, weather)).renderData).toEqual(weather);
    expect(Widget.parse(widget("tasks.today", {}, tasksContent)).renderData).toEqual(tasksContent);
  });
});
