import { describe, expect, it } from "vitest";

import {
  DashboardLayout,
  DashboardLayoutRead,
  FamilyDashboard,
  FamilyDashboardRead,
  isUnreadableWidget,
  PersonalDashboardRead,
  WEATHER_ATTRIBUTION,
  Widget,
  WIDGET_RECORDS,
  WIDGET_SETTINGS_RECORDS,
  WIDGET_TYPES,
  WidgetCatalogItem,
  widgetSettingsDefaults,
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

describe("a board's answer as the front end reads it", () => {
  const good = { ...widget("tasks.today", {}, tasksContent), id: "good" };
  const person = {
    user: { id: "u1", familyId: "f1", displayName: "Tom", role: "CHILD", active: true, permissions: [] },
  };
  const answers = [
    ["the family's home", (widgets: unknown[]) => FamilyDashboardRead.safeParse(home(widgets))],
    ["a person's page", (widgets: unknown[]) => PersonalDashboardRead.safeParse({ ...person, widgets })],
    ["a layout", (widgets: unknown[]) => DashboardLayoutRead.safeParse(layout(widgets))],
  ] as const;
  const readWidgets = (read: (typeof answers)[number][1], widgets: unknown[]) => {
    const answer = read(widgets);
    expect(answer.success).toBe(true);
    return answer.data!.widgets!;
  };

  describe.each(answers)("%s", (_answer, read) => {
    it.each([
      ["content that fits no record", { kaputt: true }],
      ["content of another type", { routines: [], progress: { completed: 0, total: 0 }, generatedAt: "" }],
      ["a task of the content without its title", { ...tasksContent, tasks: [{ id: "t1" }] }],
    ])("%s fails only its widget", (_case, content) => {
      const [bad, kept] = readWidgets(read, [{ ...widget("tasks.today", {}, content), id: "bad" }, good]);
      expect(bad).toMatchObject({ id: "bad", renderData: null, settings: { showCompleted: true } });
      expect(isUnreadableWidget(bad!)).toBe(true);
      expect(kept).toEqual(Widget.parse(good));
      expect(isUnreadableWidget(kept!)).toBe(false);
    });

    it("a widget without content yet is no failed widget", () => {
      const [empty] = readWidgets(read, [widget("notes.board")]);
      expect(empty!.renderData).toBeNull();
      expect(isUnreadableWidget(empty!)).toBe(false);
    });

    it.each([
      ["an unknown type", widget("space.station")],
      ["settings of the wrong kind", widget("tasks.today", { showCompleted: "x" })],
      ["a widget without a title", { ...good, title: "" }],
      [
        "a widget without the content's key",
        Object.fromEntries(Object.entries(good).filter(([k]) => k !== "renderData")),
      ],
    ])("%s still fails the whole answer", (_case, bad) => {
      expect(read([good, bad]).success).toBe(false);
    });
  });
});

describe("a catalogue entry's default settings", () => {
  const entry = (widgetType: string, defaultSettings: unknown) => ({
    widgetType,
    title: "Neu",
    description: "Ein Widget.",
    defaultPosition: { x: 0, y: 0, w: 12, h: 4, minW: 1, minH: 2 },
    supportedScopes: ["FAMILY"],
    defaultSettings,
  });

  it.each(WIDGET_TYPES)("%s: every field at its default fits", (type) => {
    expect(WidgetCatalogItem.safeParse(entry(type, widgetSettingsDefaults(type))).success).toBe(true);
  });

  it.each([
    ["fewer fields than the record has", "calendar.agenda", { maxEvents: 3 }, []],
    ["no fields at all", "football.matches", {}, []],
    ["a field of the wrong kind", "tasks.today", { showCompleted: "x" }, ["defaultSettings.showCompleted"]],
    ["a field out of bounds", "calendar.agenda", { maxEvents: 21 }, ["defaultSettings.maxEvents"]],
    [
      "a field the record does not know",
      "tasks.today",
      { showCompleted: true, colour: "red" },
      ["defaultSettings.colour"],
    ],
    ["another type's field", "notes.board", { maxEvents: 5 }, ["defaultSettings.maxEvents"]],
    [
      "an unknown field one level down",
      "weather.daily-advice",
      { thresholds: { umbrellaRainMm: 2, hail: 1 } },
      ["defaultSettings.thresholds.hail"],
    ],
    [
      "both lists of the canteen off",
      "canteen.pca",
      { showReservations: false, showBookings: false },
      ["defaultSettings.showReservations"],
    ],
    ["settings that are no object", "stars.summary", "nonsense", ["defaultSettings"]],
  ])("%s: refused at %j", (_case, type, settings, failing) => {
    const read = WidgetCatalogItem.safeParse(entry(type, settings));
    expect(read.success).toBe(failing.length === 0);
    expect((read.error?.issues ?? []).map((i) => i.path.join("."))).toEqual(failing);
  });
});
