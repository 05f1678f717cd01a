import type { EffectiveTimetable } from "@pellora/contracts";
import { EMPTY_ROW_MARKER, TimetableSettings } from "@pellora/contracts";
import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { TimetableWidget, type TimetableWidgetRecord } from "../../../src/features/timetable/TimetableWidget";
import { fromZonedInputValue } from "../../../src/lib/zonedTime";
import { renderRoute, signIn } from "../renderRoute";
import { type WidgetActions, WidgetActionsProvider } from "../widgetActions";
import { effective, entry } from "./timetableFixtures";

// Page tests render whole pages; on a busy machine the first one also pays for loading them.
vi.setConfig({ testTimeout: 20_000 });

afterEach(() => {
  cleanup();
  signIn(null, null);
});

// 2024-10-08 is a Tuesday.
const tuesdayAt = (time: string) => fromZonedInputValue(`2024-10-08T${time}`)!;
const week = [
  entry({ position: 0, weekday: "TUESDAY", periodNumber: 1, startTime: "12:30", endTime: "13:15", subject: "Mathe" }),
  entry({ position: 0, weekday: "WEDNESDAY", periodNumber: 1, startTime: "12:30", endTime: "13:15", subject: "Kunst" }),
  entry({ position: 1, entryType: "BREAK", weekday: null, subject: "Pause" }),
];
const widget = (eff: EffectiveTimetable | null, settings: object = {}): TimetableWidgetRecord => ({
  settings: TimetableSettings.parse(settings),
  renderData: {
    availableTimetables: [],
    selectedTimetableId: "tt-1",
    effective: eff,
    generatedAt: "2024-10-08T06:00:00Z",
  },
});
const show = (w: TimetableWidgetRecord, now: Date, actorUserId?: string) =>
  renderRoute("/", <TimetableWidget widget={w} now={now} actorUserId={actorUserId} />, "/");

describe("TimetableWidget", () => {
  it.each<[string, TimetableWidgetRecord, string]>([
    ["without render data", { ...widget(null), renderData: null }, "Stundenplan wird geladen."],
    ["without a timetable", widget(null), "Kein Stundenplan ausgewählt."],
    ["with a timetable of null", widget(effective(week, { timetable: null })), "Kein Stundenplan ausgewählt."],
    ["without entries", widget(effective([])), "Keine Stunden eingetragen."],
    [
      "current day only, but no lessons at all",
      widget(effective([entry({ position: 0, entryType: "BREAK", weekday: null, subject: "Pause" })]), {
        showCurrentDayOnly: true,
      }),
      "Keine Stunden eingetragen.",
    ],
  ])("%s", (_name, w, text) => {
    show(w, tuesdayAt("10:00"));
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("current day only at 14:00 after Tuesday's last lesson shows Wednesday, highlighted, with the breaks", () => {
    show(widget(effective(week), { showCurrentDayOnly: true }), tuesdayAt("14:00"));
    const headers = screen.getAllByRole("columnheader");
    expect(headers.map((h) => h.textContent)).toEqual(["Zeit", "Mittwoch"]);
    expect(headers[1]!.dataset.highlighted).toBe("true");
    expect(screen.getByTestId("timetable-break-1")).toBeTruthy();
  });

  it("at 13:15 sharp it is still Tuesday", () => {
    show(widget(effective(week), { showCurrentDayOnly: true }), tuesdayAt("13:15"));
    expect(screen.getAllByRole("columnheader").map((h) => h.textContent)).toEqual(["Zeit", "Dienstag"]);
  });

  it("the whole week highlights today and shows Saturday only for a Saturday entry", () => {
    show(
      widget(effective([...week, entry({ position: 0, weekday: "SATURDAY", startTime: "09:00", endTime: "09:45" })])),
      tuesdayAt("10:00"),
    );
    expect(screen.getByRole("columnheader", { name: "Dienstag" }).dataset.highlighted).toBe("true");
    expect(screen.getByRole("columnheader", { name: "Samstag" })).toBeTruthy();
  });

  it("an inactive timetable shows its status badge and a muted grid", () => {
    show(widget(effective(week, { active: false, inactiveReason: null })), tuesdayAt("10:00"));
    expect(screen.getByText("Nicht aktiv")).toBeTruthy();
    expect(screen.getByTestId("timetable-grid").dataset.muted).toBe("true");
  });

  it("the person's own view with 'timetable.edit' offers 'Bearbeiten', opening the person's editor", () => {
    signIn(null, null, { "user-mia": ["timetable.edit"], "user-tom": ["timetable.edit"] });
    const { router } = show(widget(effective(week)), tuesdayAt("10:00"), "user-mia");
    const button = screen.getByRole("button", { name: "Bearbeiten" });
    expect(button.className).toContain("widget-action");
    expect(button.title).toBe("Stundenplan bearbeiten");
    fireEvent.click(button);
    expect(router.state.location.pathname).toBe("/profile/user-mia/timetable/edit");
  });

  it("takes the acting person of the board it sits on when it is given none", () => {
    signIn(null, null, { "user-mia": ["timetable.edit"] });
    const actions = { actorUserId: "user-mia" } as WidgetActions;
    renderRoute(
      "/",
      <WidgetActionsProvider value={actions}>
        <TimetableWidget widget={widget(effective(week))} now={tuesdayAt("10:00")} />
      </WidgetActionsProvider>,
      "/",
    );
    expect(screen.getByRole("button", { name: "Bearbeiten" })).toBeTruthy();
  });

  it.each([
    ["no acting user (family board)", undefined, { "user-mia": ["timetable.edit"] }],
    ["another person", "user-tom", { "user-tom": ["timetable.edit"] }],
    ["the person without the right", "user-mia", { "user-mia": [] }],
  ])("no 'Bearbeiten' for %s", (_name, actor, permissions) => {
    signIn(null, null, permissions);
    show(widget(effective(week)), tuesdayAt("10:00"), actor);
    expect(screen.queryByRole("button", { name: "Bearbeiten" })).toBeNull();
  });

  it("vertically: one block per weekday, placeholders left out", () => {
    const entries = [
      entry({ position: 0, weekday: "MONDAY", startTime: "08:00", endTime: "08:45", subject: EMPTY_ROW_MARKER }),
      ...week,
    ];
    show(widget(effective(entries), { orientation: "VERTICAL" }), tuesdayAt("10:00"));
    const list = screen.getByTestId("timetable-day-list");
    const monday = within(list).getByRole("region", { name: "Montag" });
    expect(monday.textContent).toBe("MontagKeine Einträge.");
    expect(within(list).getByRole("region", { name: "Dienstag" }).textContent).toBe("DienstagMatheLESSON12:30 - 13:15");
    expect(within(list).getAllByRole("region")).toHaveLength(6);
  });
});
