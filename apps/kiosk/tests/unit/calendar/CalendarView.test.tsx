import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { CalendarEvent } from "@pellora/contracts";

import { CalendarView, type CalendarViewProps } from "../../../src/features/calendar/CalendarView";
import { makeAllDayEvent, makeCalendar, makeEvent } from "./calendarFixtures";

const school = makeCalendar({ id: "cal-school", name: "Schule", color: "#d97706" });
const noColour = makeCalendar({ id: "cal-plain", color: "rgb(0,0,0)" });

function setup(props: Partial<CalendarViewProps> = {}) {
  const handlers = {
    onCreateEvent: vi.fn(),
    onSelectEvent: vi.fn(),
    onDateChange: vi.fn(),
    onModeChange: vi.fn(),
  };
  const view = render(
    <CalendarView
      events={[]}
      mode="WEEK"
      date={new Date(2026, 2, 4, 12)}
      canCreate
      canEdit={false}
      canDelete
      {...handlers}
      {...props}
    />,
  );
  return { ...handlers, ...view };
}

const byTestId = (id: string) => screen.getByTestId(id);
const selected = (fn: ReturnType<typeof vi.fn>) => fn.mock.calls.map(([e]) => (e as CalendarEvent).id);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 2, 4, 9, 30));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("toolbar", () => {
  it.each([
    ["YEAR", "2026"],
    ["MONTH", "März 2026"],
    ["WEEK", "Mittwoch, 04. März"],
    ["DAY", "Mittwoch, 04. März"],
  ] as const)("the %s title reads %s", (mode, title) => {
    setup({ mode });
    expect(byTestId("calendar-range-title").textContent).toBe(title);
  });

  it("steps by one month with overflow, and switches modes", () => {
    const { onDateChange, onModeChange } = setup({ mode: "MONTH", date: new Date(2026, 0, 31, 8) });
    fireEvent.click(screen.getByRole("button", { name: "Nächster Zeitraum" }));
    expect(onDateChange).toHaveBeenLastCalledWith(new Date(2026, 2, 3, 8));
    fireEvent.click(screen.getByRole("button", { name: "Vorheriger Zeitraum" }));
    expect(onDateChange).toHaveBeenLastCalledWith(new Date(2025, 11, 31, 8));
    expect(screen.getByRole("button", { name: "Monat" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Jahr" }));
    expect(onModeChange).toHaveBeenLastCalledWith("YEAR");
  });

  it("tells screen readers the rights it was given", () => {
    setup({ canEdit: false, canDelete: true });
    expect(screen.getByText("Berechtigungen: no-edit delete")).toBeTruthy();
  });
});

describe("week grid", () => {
  const events = [
    makeEvent({
      id: "long",
      title: "Elternabend",
      startAt: "2026-03-04T09:30:00+01:00",
      endAt: "2026-03-04T11:30:00+01:00",
    }),
    makeEvent({
      id: "inner",
      title: "Zahnarzt",
      startAt: "2026-03-04T10:00:00+01:00",
      endAt: "2026-03-04T10:45:00+01:00",
      calendar: school,
    }),
    makeEvent({
      id: "moment",
      title: "Paket",
      startAt: "2026-03-05T14:00:00+01:00",
      endAt: "2026-03-05T13:00:00+01:00",
      calendar: noColour,
    }),
    makeAllDayEvent("trip", "2026-03-06", "2026-03-09", { title: "Skiurlaub" }),
    makeAllDayEvent("bday", "2026-03-06", "2026-03-07", { title: "Omas Geburtstag" }),
  ];

  it("draws overlapping events side by side with their Berlin times", () => {
    setup({ events });
    const long = byTestId("calendar-widget-event-long");
    const inner = byTestId("calendar-widget-event-inner");
    expect(long.textContent).toBe("09:30 - 11:30 Elternabend");
    expect(long.style.gridRow).toBe("45 / span 24");
    expect(long.style.gridColumn).toBe("4");
    expect(long.style.width).toBe("calc(50% - 0.5rem)");
    expect(long.style.marginLeft).toBe("calc(0% + 0.25rem)");
    expect(inner.style.marginLeft).toBe("calc(50% + 0.25rem)");
    expect(inner.style.backgroundColor).toBe("rgb(217, 119, 6)");
    expect(long.getAttribute("title")).toBe("Elternabend");
  });

  it("shows an event that ends before it starts as a moment in the default colour", () => {
    setup({ events });
    const moment = byTestId("calendar-widget-event-moment");
    expect(moment.textContent).toBe("14:00 Paket");
    expect(moment.style.gridRow).toBe("99 / span 3");
    expect(moment.style.backgroundColor).toBe("rgb(37, 99, 235)");
  });

  it("a slot selects the event starting in its hour, else proposes its hour", () => {
    const { onSelectEvent, onCreateEvent } = setup({ events });
    fireEvent.click(byTestId("calendar-hour-slot-2026-03-04-09"));
    fireEvent.click(byTestId("calendar-hour-slot-2026-03-04-10"));
    fireEvent.click(byTestId("calendar-hour-slot-2026-03-04-11"));
    expect(selected(onSelectEvent)).toEqual(["long", "inner"]);
    expect(onCreateEvent.mock.calls).toEqual([[new Date(2026, 2, 4, 11)]]);
  });

  it("a block selects its event without the click reaching the slot", () => {
    const { onSelectEvent, onCreateEvent } = setup({ events });
    fireEvent.click(byTestId("calendar-widget-event-inner"));
    expect(selected(onSelectEvent)).toEqual(["inner"]);
    expect(onCreateEvent).not.toHaveBeenCalled();
  });

  it("the all-day row selects the day's first event or proposes the day's midnight", () => {
    const { onSelectEvent, onCreateEvent } = setup({ events });
    const friday = byTestId("calendar-allday-slot-2026-03-06");
    expect(
      within(friday)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Skiurlaub", "Omas Geburtstag"]);
    expect(byTestId("calendar-allday-slot-2026-03-08").textContent).toBe("Skiurlaub");
    expect(byTestId("calendar-allday-slot-2026-03-05").textContent).toBe("");
    fireEvent.keyDown(friday, { key: " " });
    fireEvent.click(byTestId("calendar-widget-event-bday"));
    fireEvent.keyDown(byTestId("calendar-allday-slot-2026-03-02"), { key: "Enter" });
    expect(selected(onSelectEvent)).toEqual(["trip", "bday"]);
    expect(onCreateEvent.mock.calls).toEqual([[new Date(2026, 2, 2)]]);
  });

  it("without the right to create, empty slots and all-day cells are inert", () => {
    const { onSelectEvent, onCreateEvent } = setup({ events, canCreate: false });
    const emptySlot = byTestId("calendar-hour-slot-2026-03-04-11") as HTMLButtonElement;
    const emptyDay = byTestId("calendar-allday-slot-2026-03-02");
    expect(emptySlot.disabled).toBe(true);
    expect(emptyDay.getAttribute("aria-disabled")).toBe("true");
    expect(emptyDay.hasAttribute("tabindex")).toBe(false);
    fireEvent.click(emptySlot);
    fireEvent.click(emptyDay);
    fireEvent.keyDown(emptyDay, { key: "Enter" });
    expect(onCreateEvent).not.toHaveBeenCalled();
    // Slots and cells with an event of their own still select it.
    expect((byTestId("calendar-hour-slot-2026-03-04-09") as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(byTestId("calendar-allday-slot-2026-03-06"));
    expect(selected(onSelectEvent)).toEqual(["trip"]);
  });

  it("a day head reports its day and keeps the mode; today is marked", () => {
    const { onDateChange, onModeChange } = setup({ events });
    const heads = screen.getAllByRole("button", { name: /^\w+, \d+\. März 2026$/ });
    expect(heads.map((h) => h.textContent)).toEqual(["Mo.2", "Di.3", "Mi.4", "Do.5", "Fr.6", "Sa.7", "So.8"]);
    expect(heads[2]!.getAttribute("aria-current")).toBe("date");
    fireEvent.click(heads[4]!);
    expect(onDateChange).toHaveBeenCalledWith(new Date(2026, 2, 6));
    expect(onModeChange).not.toHaveBeenCalled();
  });

  it("compact rows halve the empty hours and the empty all-day row", () => {
    const { container } = setup({ events: events.slice(0, 2), compactEmptyRows: true });
    const grid = container.querySelector<HTMLElement>(".grid[style]")!;
    const rows = grid.style.gridTemplateRows;
    expect(rows.startsWith("minmax(4rem, auto) minmax(2.5rem, auto) ")).toBe(true);
    // 06 to 08 empty, 09 to 11 busy, 12 to 20 empty.
    const hours = rows.match(/repeat\(12, [\d.]+px\)/g)!;
    expect(hours.map((h) => (h.includes("6.6") ? "full" : "half"))).toEqual([
      ...Array(3).fill("half"),
      ...Array(3).fill("full"),
      ...Array(9).fill("half"),
    ]);
  });
});

describe("day grid", () => {
  it("shows one column and an event from the evening before only where it runs", () => {
    setup({
      mode: "DAY",
      events: [
        makeEvent({
          id: "night",
          title: "Nachtzug",
          startAt: "2026-03-03T22:00:00+01:00",
          endAt: "2026-03-04T07:30:00+01:00",
        }),
      ],
    });
    expect(screen.getAllByTestId(/^calendar-allday-slot-/)).toHaveLength(1);
    const block = byTestId("calendar-widget-event-night");
    expect(block.textContent).toBe("22:00 - 07:30 Nachtzug");
    expect(block.style.gridRow).toBe("3 / span 18");
    expect(block.style.gridColumn).toBe("2");
  });
});

describe("month grid", () => {
  const march = (day: number, hour: number, id: string) =>
    makeEvent({
      id,
      title: id,
      startAt: new Date(2026, 2, day, hour).toISOString(),
      endAt: new Date(2026, 2, day, hour + 1).toISOString(),
    });

  it("shows six weeks from the Monday before the 1st with other months greyed", () => {
    setup({ mode: "MONTH" });
    const days = screen.getAllByTestId(/^calendar-month-day-/);
    expect(days).toHaveLength(42);
    expect(days[0]!.dataset.testid).toBe("calendar-month-day-2026-02-23");
    expect(days[41]!.dataset.testid).toBe("calendar-month-day-2026-04-05");
    expect(byTestId("calendar-month-cell-2026-02-23").className).toContain("bg-slate-50");
    expect(byTestId("calendar-month-cell-2026-03-02").className).toContain("bg-white");
    expect(byTestId("calendar-month-day-2026-03-04").getAttribute("aria-current")).toBe("date");
  });

  it("lists all-day events first, then by time, and shows four at most", () => {
    const events = [
      march(10, 18, "Training"),
      march(10, 8, "Arzt"),
      makeAllDayEvent("Ferien", "2026-03-09", "2026-03-12", { title: "Ferien" }),
      march(10, 12, "Essen"),
      march(10, 20, "Kino"),
    ];
    const { onSelectEvent } = setup({ mode: "MONTH", events });
    const cell = byTestId("calendar-month-cell-2026-03-10");
    const chips = within(cell).getAllByRole("button").slice(1);
    expect(chips.map((c) => c.textContent)).toEqual(["Ferien", "08:00 Arzt", "12:00 Essen", "18:00 Training"]);
    fireEvent.click(chips[2]!);
    expect(selected(onSelectEvent)).toEqual(["Essen"]);
  });

  it("a day number opens that day", () => {
    const { onDateChange, onModeChange } = setup({ mode: "MONTH" });
    fireEvent.click(byTestId("calendar-month-day-2026-04-02"));
    expect(onDateChange).toHaveBeenCalledWith(new Date(2026, 3, 2));
    expect(onModeChange).toHaveBeenCalledWith("DAY");
  });
});

describe("year grid", () => {
  it("offers the twelve months and opens the one chosen", () => {
    const { onDateChange, onModeChange } = setup({
      mode: "YEAR",
      events: [makeAllDayEvent("x", "2026-05-01", "2026-05-02")],
    });
    expect(screen.getAllByTestId(/^calendar-year-month-/).map((b) => b.getAttribute("aria-label"))).toEqual(
      [
        "Januar",
        "Februar",
        "März",
        "April",
        "Mai",
        "Juni",
        "Juli",
        "August",
        "September",
        "Oktober",
        "November",
        "Dezember",
      ].map((m) => `${m} 2026`),
    );
    expect(screen.queryByTestId("calendar-widget-event-x")).toBeNull();
    fireEvent.click(byTestId("calendar-year-month-4"));
    expect(onDateChange).toHaveBeenCalledWith(new Date(2026, 4, 1));
    expect(onModeChange).toHaveBeenCalledWith("MONTH");
  });
});
