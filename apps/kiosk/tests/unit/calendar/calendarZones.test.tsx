import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";

// A device whose clock is not on German time: the grid follows the device, the texts Berlin.
vi.hoisted(() => {
  process.env.TZ = "America/New_York";
});

import { CalendarView } from "../../../src/features/calendar/CalendarView";
import { makeEvent } from "./calendarFixtures";

afterEach(cleanup);

it("places events on the device's clock and labels them on Berlin's", () => {
  const event = makeEvent({
    id: "call",
    title: "Anruf",
    startAt: "2026-03-04T15:00:00Z",
    endAt: "2026-03-04T16:30:00Z",
  });
  const noop = () => {};
  render(
    <CalendarView
      events={[event]}
      mode="DAY"
      date={new Date(2026, 2, 4)}
      canCreate
      canEdit
      canDelete
      onCreateEvent={noop}
      onSelectEvent={noop}
      onDateChange={noop}
      onModeChange={noop}
    />,
  );
  const block = screen.getByTestId("calendar-widget-event-call");
  // 15:00 UTC is 10:00 in New York (row of 10:00) and 16:00 in Berlin.
  expect(block.style.gridRow).toBe(`${3 + 4 * 12} / span 18`);
  expect(block.textContent).toBe("16:00 - 17:30 Anruf");
  expect(screen.getByTestId("calendar-range-title").textContent).toBe("Mittwoch, 04. März");
});
