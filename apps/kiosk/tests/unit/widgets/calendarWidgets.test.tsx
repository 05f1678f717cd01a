import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Calendar, CalendarEvent } from "@pellora/contracts";

import { agendaTimeText } from "../../../src/features/widgets/calendar/agendaFormat";
import { CalendarAgendaWidget } from "../../../src/features/widgets/calendar/CalendarAgendaWidget";
import { CalendarViewWidget } from "../../../src/features/widgets/calendar/CalendarViewWidget";
import { makeCalendar, makeEvent } from "../calendar/calendarFixtures";

afterEach(cleanup);

const calendar = (fields: Parameters<typeof makeCalendar>[0] = {}): Calendar => ({
  ...makeCalendar(fields),
  access: [],
});
const content = (events: CalendarEvent[]) => ({
  calendars: [calendar()],
  events,
  generatedAt: "2026-03-02T07:00:00Z",
});

describe("agenda time text", () => {
  it.each([
    [
      "timed, Berlin clock",
      { startAt: "2026-03-02T13:00:00Z", endAt: "2026-03-02T14:00:00Z", allDay: false },
      "Mo., 02.03., 14:00",
    ],
    [
      "all day, one day",
      { startAt: "2026-03-02T00:00:00Z", endAt: "2026-03-03T00:00:00Z", allDay: true },
      "Mo., 02.03.",
    ],
    [
      "all day, 2nd to 4th",
      { startAt: "2026-03-02T00:00:00Z", endAt: "2026-03-04T00:00:00Z", allDay: true },
      "Mo., 02.03. - Di., 03.03.",
    ],
    [
      "all day, end not later",
      { startAt: "2026-03-02T00:00:00Z", endAt: "2026-03-02T00:00:00Z", allDay: true },
      "Mo., 02.03.",
    ],
  ])("%s", (_name, event, text) => expect(agendaTimeText(event)).toBe(text));
});

describe("agenda widget", () => {
  it("says when it waits and when nothing is coming", () => {
    render(<CalendarAgendaWidget widget={{ id: "w", settings: {}, renderData: null }} />);
    expect(screen.getByText("Termine werden geladen.")).toBeTruthy();
    cleanup();
    render(<CalendarAgendaWidget widget={{ id: "w", settings: {}, renderData: content([]) }} />);
    expect(screen.getByText("Keine anstehenden Termine.")).toBeTruthy();
  });

  it("lists the events in the content's order and opens one read-only outside a board", () => {
    const grey = makeCalendar({ id: "cal-grey", name: "Ohne Farbe", color: null });
    const events = [
      makeEvent({
        id: "b",
        title: "Turnen",
        startAt: "2026-03-02T15:00:00Z",
        endAt: "2026-03-02T16:00:00Z",
        location: "Halle",
      }),
      makeEvent({
        id: "a",
        title: "Zahnarzt",
        startAt: "2026-03-03T08:00:00Z",
        endAt: "2026-03-03T09:00:00Z",
        calendar: grey,
      }),
    ];
    render(<CalendarAgendaWidget widget={{ id: "w", settings: {}, renderData: content(events) }} />);
    const buttons = screen.getAllByTestId(/^calendar-widget-event-/);
    expect(buttons.map((b) => b.dataset.testid)).toEqual(["calendar-widget-event-b", "calendar-widget-event-a"]);
    expect(buttons[0]!.textContent).toBe("TurnenMo., 02.03., 16:00 - Familie");
    expect(screen.getByText("Turnen").style.color).toBe("rgb(37, 99, 235)");
    expect(screen.getByText("Zahnarzt").style.color).toBe("rgb(15, 23, 42)");
    expect(screen.queryByRole("button", { name: "Termin" })).toBeNull();

    fireEvent.click(buttons[0]!);
    const dialog = screen.getByRole("dialog", { name: "Termindetails" });
    expect(dialog.textContent).toContain("Turnen");
    expect(screen.getByTestId("event-detail-location").textContent).toBe("Halle");
    fireEvent.click(screen.getAllByRole("button", { name: "Schliessen" })[0]!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("calendar view widget", () => {
  it("starts in the setting's mode and follows a change of that setting", () => {
    const now = new Date("2026-03-02T10:00:00+01:00");
    const widget = (mode: string) => ({ id: "w", settings: { defaultViewMode: mode }, renderData: content([]) });
    const { rerender } = render(<CalendarViewWidget widget={widget("MONTH")} now={now} />);
    const pressed = () => screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent);
    expect(pressed()).toEqual(["Monat"]);
    fireEvent.click(screen.getByRole("button", { name: "Jahr" }));
    expect(pressed()).toEqual(["Jahr"]);
    rerender(<CalendarViewWidget widget={widget("DAY")} now={now} />);
    expect(pressed()).toEqual(["Tag"]);
    rerender(<CalendarViewWidget widget={{ ...widget("DAY"), renderData: null }} now={now} />);
    expect(screen.getByText("Kalender wird geladen.")).toBeTruthy();
  });
});
