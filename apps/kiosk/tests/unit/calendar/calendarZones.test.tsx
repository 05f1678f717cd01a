import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";

import { CalendarView } from "../../../src/features/calendar/CalendarView";
import { setFamilyZone } from "../../../src/lib/familyZone";
import { makeEvent } from "./calendarFixtures";

const savedTz = process.env.TZ;
afterEach(() => {
  cleanup();
  process.env.TZ = savedTz;
  setFamilyZone(null);
});

const noop = () => {};
const event = makeEvent({ id: "call", title: "Anruf", startAt: "2026-03-04T15:00:00Z", endAt: "2026-03-04T16:30:00Z" });

function show(mode: "DAY" | "MONTH", date: Date) {
  render(
    <CalendarView
      events={[event]}
      mode={mode}
      date={date}
      canCreate
      canEdit
      canDelete
      onCreateEvent={noop}
      onSelectEvent={noop}
      onDateChange={noop}
      onModeChange={noop}
    />,
  );
}

// Grid rows: row 3 is 06:00, twelve rows an hour.
describe.each([
  // device zone, family zone, grid row of the start, the block's text
  ["America/New_York", undefined, 3 + 10 * 12, "16:00 - 17:30 Anruf"],
  ["UTC", undefined, 3 + 10 * 12, "16:00 - 17:30 Anruf"],
  ["Asia/Tokyo", "Europe/Berlin", 3 + 10 * 12, "16:00 - 17:30 Anruf"],
  ["Europe/Berlin", "America/New_York", 3 + 4 * 12, "10:00 - 11:30 Anruf"],
])("a screen in %s for a family in %s", (device, family, row, text) => {
  it("places and labels the event on the family's clock, on the family's day", () => {
    process.env.TZ = device;
    setFamilyZone(family);
    // 11:00 UTC on 4 March is that day everywhere from New York to Tokyo.
    show("DAY", new Date("2026-03-04T11:00:00Z"));
    const block = screen.getByTestId("calendar-widget-event-call");
    expect(block.style.gridRow).toBe(`${row} / span 18`);
    expect(block.textContent).toBe(text);
    expect(screen.getByTestId("calendar-range-title").textContent).toBe("Mittwoch, 04. März");
    expect(screen.getByTestId("calendar-hour-slot-2026-03-04-06")).toBeTruthy();
  });

  it("starts the month on the family's Monday and puts the event on its day", () => {
    process.env.TZ = device;
    setFamilyZone(family);
    show("MONTH", new Date("2026-03-04T11:00:00Z"));
    expect(screen.getByTestId("calendar-month-cell-2026-02-23")).toBeTruthy();
    expect(screen.queryByTestId("calendar-month-cell-2026-02-22")).toBeNull();
    expect(screen.getByTestId("calendar-month-cell-2026-03-04").textContent).toContain("Anruf");
  });
});
