import { type TimetableSummary, Widget, WIDGET_TYPES, type WidgetCatalogItem } from "@pellora/contracts";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";

import * as runtime from "../../../src/api/core";
import {
  getWidgetDefinition,
  isAutoHeightWidget,
  lazyWidget,
  listWidgetDefinitions,
  normalizeWidgetSettings,
  validateWidgetSettings,
  widgetIcon,
} from "../../../src/features/widgets/registry";
import type { WidgetDefinition } from "../../../src/features/widgets/types";
import { WidgetBody, WidgetGuard } from "../../../src/features/widgets/WidgetBody";
import { groupCatalogItems } from "../../../src/features/widgets/WidgetCatalogDialog";
import { sentWidget, weatherData } from "../widgets/widgetFixtures";

afterEach(cleanup);

/** A widget as the API client reads it; one of a type it does not know as if the client had let it pass. */
const widget = (widgetType: string, settings: Record<string, unknown> = {}): Widget => {
  const known = (WIDGET_TYPES as readonly string[]).includes(widgetType);
  const sent = sentWidget(widgetType, null, settings);
  return known ? Widget.parse(sent) : (sent as Widget);
};

const item = (widgetType: string, supportedScopes: ("FAMILY" | "USER")[] = ["FAMILY", "USER"]): WidgetCatalogItem => ({
  widgetType: widgetType as WidgetCatalogItem["widgetType"],
  title: widgetType,
  description: "",
  defaultPosition: { x: 0, y: 0, w: 12, h: 4, minW: 1, minH: 2 },
  supportedScopes,
  defaultSettings: {},
});

describe("widget registry", () => {
  it("lists the 16 types in the order of the widget records", () => {
    expect(listWidgetDefinitions().map((d) => d.type)).toEqual(WIDGET_TYPES);
    expect(WIDGET_TYPES).toHaveLength(16);
    expect(getWidgetDefinition("nope")).toBeUndefined();
    expect(widgetIcon("nope")).toBe(widgetIcon("weather.multi-day"));
  });

  it.each([
    ["tasks.today", {}, true],
    ["tasks.today", { adjustHeight: false }, true],
    ["routines.today", {}, true],
    ["parent.verifications", {}, true],
    ["parent.verifications", { adjustHeight: false }, false],
    ["library.loans", {}, true],
    ["canteen.pca", {}, true],
    ["notes.board", {}, false],
    ["notes.board", { adjustHeight: true }, true],
    ["calendar.agenda", {}, false],
    ["football.matches", { adjustHeight: true }, true],
    ["stars.summary", {}, true],
    ["stars.summary", { adjustHeight: false }, false],
    ["timetable.view", { adjustHeight: true }, false],
    ["weather.today-hourly", { adjustHeight: true }, false],
    ["weather.rain-radar", {}, false],
    ["unknown.type", {}, false],
  ])("%s with %j follows its content: %s", (type, settings, expected) => {
    expect(isAutoHeightWidget(widget(type, settings))).toBe(expected);
  });
});

describe("validateWidgetSettings", () => {
  it.each([
    ["tasks.today", "  ", {}, "Bitte einen Namen eingeben."],
    ["unknown.type", "", {}, "Bitte einen Namen eingeben."],
    ["unknown.type", "Titel", {}, undefined],
    ["notes.board", "Notizen", { placeholder: "   " }, "Bitte einen Platzhalter eingeben."],
    ["notes.board", "Notizen", {}, undefined],
    ["calendar.agenda", "K", { maxEvents: 21 }, "Max. Termine muss zwischen 1 und 20 liegen."],
    ["calendar.agenda", "K", { maxEvents: 2.5 }, "Max. Termine muss zwischen 1 und 20 liegen."],
    ["calendar.agenda", "K", { maxEvents: "3" }, "Max. Termine muss zwischen 1 und 20 liegen."],
    [
      "calendar.agenda",
      "K",
      { showOverdueMinutes: 241 },
      "Vergangene Termine müssen zwischen 0 und 240 Minuten liegen.",
    ],
    ["calendar.agenda", "K", { days: 0, maxEvents: 0 }, "Max. Termine muss zwischen 1 und 20 liegen."],
    ["calendar.agenda", "K", { days: 8 }, "Zeitraum muss zwischen 1 und 7 Tagen liegen."],
    ["calendar.agenda", "K", { maxEvents: 20, showOverdueMinutes: 0, days: 1 }, undefined],
    ["timetable.view", "S", { orientation: "DIAGONAL" }, "Bitte eine gültige Ausrichtung wählen."],
    ["timetable.webuntis", "W", { daysAhead: 22 }, "Tage im Voraus müssen zwischen 1 und 21 liegen."],
    ["library.loans", "B", {}, "Bitte mindestens einen LMSCloud-Ausweis auswählen."],
    [
      "library.loans",
      "B",
      { accountIds: ["a"], dueWithinDays: 366 },
      "Rückgaben bis in Tage muss zwischen 0 und 365 liegen.",
    ],
    ["canteen.pca", "C", { integrationIds: [] }, "Bitte mindestens eine PCA-Kantinenverbindung auswählen."],
    [
      "canteen.pca",
      "C",
      { integrationIds: ["i"], showReservations: false, showBookings: false },
      "Bitte Reservierungen oder Buchungen anzeigen.",
    ],
    ["canteen.pca", "C", { integrationIds: ["i"], showReservations: false }, undefined],
    [
      "canteen.pca",
      "C",
      { integrationIds: ["i"], bookingDays: 31 },
      "Buchungen der letzten Tage muss zwischen 1 und 30 liegen.",
    ],
    ["weather.today-hourly", "W", { hours: 2 }, "Stunden müssen zwischen 3 und 24 liegen."],
    ["weather.multi-day", "W", { days: 17 }, "Tage müssen zwischen 2 und 16 liegen."],
    ["weather.daily-advice", "W", { daySwitchHour: 24 }, "Umschaltstunde muss zwischen 0 und 23 liegen."],
    // A threshold key stored by another version is no reason to refuse saving.
    ["weather.daily-advice", "W", { thresholds: { umbrellaRainMm: 2, extra: 1 } }, undefined],
    ["weather.rain-radar", "R", { zoom: 5 }, "Zoom muss zwischen 6 und 12 liegen."],
    ["weather.rain-radar", "R", { opacity: 0.25 }, "Deckkraft muss zwischen 30% und 100% liegen."],
    ["weather.rain-radar", "R", { opacity: 0.55 }, undefined],
    ["weather.rain-radar", "R", { frameWindow: "LAST_HOUR" }, "Bitte einen gültigen Zeitraum wählen."],
  ])("%s titled %j with %j: %s", (type, title, draft, expected) => {
    expect(validateWidgetSettings(widget(type), title, draft, null)).toBe(expected);
  });

  it("asks for a timetable only when the settings data has none", () => {
    const data = (ids: string[]) => ({
      locations: [],
      calendars: [],
      users: [],
      // The summaries as the core sends them carry the timetable's id inside.
      timetables: ids.map((id) => ({ timetable: { id } }) as unknown as TimetableSummary),
    });
    expect(validateWidgetSettings(widget("timetable.view"), "S", {}, data([]))).toBe("Kein Stundenplan verfügbar.");
    expect(validateWidgetSettings(widget("timetable.view"), "S", {}, data(["t1"]))).toBeUndefined();
    expect(normalizeWidgetSettings(widget("timetable.view"), { timetableId: "gone" }, data(["t1", "t2"]))).toEqual({
      timetableId: "t1",
    });
    expect(normalizeWidgetSettings(widget("timetable.view"), { timetableId: "t2" }, data(["t1", "t2"]))).toEqual({
      timetableId: "t2",
    });
    expect(normalizeWidgetSettings(widget("timetable.view"), { timetableId: "gone" }, data([]))).toEqual({
      timetableId: "gone",
    });
    expect(normalizeWidgetSettings(widget("notes.board"), { timetableId: "gone" }, data(["t1"]))).toEqual({
      timetableId: "gone",
    });
  });
});

describe("groupCatalogItems", () => {
  const all = listWidgetDefinitions().map((d) => item(d.type));

  it("groups in category order, in registry order inside a category", () => {
    const groups = groupCatalogItems([...all].reverse(), { type: "FAMILY" }, true);
    expect(groups.map((g) => g.label)).toEqual(["Heute", "Eltern", "Mitteilungen", "Planung", "Info"]);
    expect(groups[3]!.items.map((i) => i.widgetType)).toEqual([
      "calendar.agenda",
      "calendar.view",
      "timetable.view",
      "timetable.webuntis",
      "library.loans",
      "canteen.pca",
    ]);
    expect(groups[0]!.items.map((i) => i.widgetType)).toEqual(["tasks.today", "routines.today", "stars.summary"]);
  });

  it("offers only what the board's scope supports, and parent widgets only with a parent session", () => {
    const items = [
      item("notes.board", ["USER"]),
      item("tasks.today"),
      item("parent.verifications"),
      item("not.a.type"),
    ];
    const types = (scope: { type: "FAMILY" } | { type: "USER"; userId: string }, parent: boolean) =>
      groupCatalogItems(items, scope, parent).flatMap((g) => g.items.map((i) => i.widgetType));
    expect(types({ type: "FAMILY" }, false)).toEqual(["tasks.today"]);
    expect(types({ type: "FAMILY" }, true)).toEqual(["tasks.today", "parent.verifications"]);
    expect(types({ type: "USER", userId: "u" }, false)).toEqual(["tasks.today", "notes.board"]);
  });

  it("keeps the later of two items of one type", () => {
    const first = { ...item("tasks.today"), title: "Erste" };
    const second = { ...item("tasks.today"), title: "Zweite" };
    expect(groupCatalogItems([first, second], { type: "FAMILY" }, false)[0]!.items.map((i) => i.title)).toEqual([
      "Zweite",
    ]);
  });
});

describe("WidgetBody", () => {
  it("names an unknown type", () => {
    render(<WidgetBody widget={widget("space.station")} />);
    expect(screen.getByText("Widget-Typ wird nicht unterstützt: space.station")).toBeTruthy();
  });

  it("shows the loading label, then the widget's own content", async () => {
    render(<WidgetBody widget={widget("weather.today-hourly")} />);
    expect(screen.getByText("Wetter wird geladen.")).toBeTruthy();
    // The widget's module is transformed on first import, which can take a while here.
    expect(await screen.findByText("Wetterdaten werden geladen.", {}, { timeout: 15_000 })).toBeTruthy();
  });

  it.each([
    [
      "tasks.today",
      { renderData: { tasks: [], progress: { completed: 0, total: 0 }, generatedAt: "2025-01-01T00:00:00Z" } },
      "0 / 0 erledigt",
    ],
    [
      "timetable.view",
      { renderData: { availableTimetables: [], selectedTimetableId: null, effective: null, generatedAt: "x" } },
      "Kein Stundenplan ausgewählt.",
    ],
    ["timetable.webuntis", { status: "CONFIG_REQUIRED" }, /^Bitte WebUntis-Verbindung/],
  ])("draws %s with its own component", async (type, fields, text) => {
    const queryClient = new QueryClient();
    vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue([]);
    render(
      <QueryClientProvider client={queryClient}>
        <MemoryRouter>
          <WidgetBody widget={{ ...widget(type), ...fields } as Widget} />
        </MemoryRouter>
      </QueryClientProvider>,
    );
    expect(await screen.findByText(text)).toBeTruthy();
  });

  it("reports a missing export and a failing component for that widget only", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const Missing = lazyWidget(async () => ({}), "NothingHere");
    const Broken = lazyWidget(
      async () => ({
        Boom: () => {
          throw new Error("kaputt");
        },
      }),
      "Boom",
    );
    const errors: Error[] = [];
    render(
      <>
        <WidgetGuard onError={(e) => errors.push(e)}>
          <Suspense fallback="…">
            <Missing />
          </Suspense>
        </WidgetGuard>
        <WidgetGuard>
          <Suspense fallback="…">
            <Broken />
          </Suspense>
        </WidgetGuard>
        <p>Nachbar</p>
      </>,
    );
    expect(await screen.findAllByText("Widget konnte nicht geladen werden.")).toHaveLength(2);
    expect(errors.map((e) => e.message)).toEqual(["Widget export NothingHere not found"]);
    expect(screen.getByText("Nachbar")).toBeTruthy();
  });
});

describe("widget definitions", () => {
  const modules = import.meta.glob<{ definition: WidgetDefinition }>("../../../src/features/widgets/*/definition.ts", {
    eager: true,
  });

  it("keep each type in a folder named after it, and the registry lists exactly those", () => {
    const found = Object.entries(modules).map(([path, module]) => [path.split("/").at(-2), module.definition] as const);
    expect(found.map(([folder, definition]) => [folder, definition.type])).toEqual(
      found.map(([folder]) => [folder, folder]),
    );
    expect(found).toHaveLength(16);
    for (const [, definition] of found) expect(getWidgetDefinition(definition.type)).toBe(definition);
  });

  it("a weather widget stored without settings draws with the record's defaults", async () => {
    render(<WidgetBody widget={Widget.parse(sentWidget("weather.today-hourly", weatherData()))} />);
    const slot = await screen.findByTestId("weather-hourly-slot-09:00", {}, { timeout: 15_000 });
    // The default fields: temperature, rain, snow, UV, visibility and wind.
    expect(slot.textContent).toContain("13 Grad");
    expect(slot.textContent).toContain("24.1 km");
    expect(slot.textContent).toContain("UV 3");
  });
});
