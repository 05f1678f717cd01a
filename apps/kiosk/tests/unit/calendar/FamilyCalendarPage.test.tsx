import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Calendar } from "@pellora/contracts";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";

import { coreApi } from "../../../src/api/core";
import { FamilyCalendarPage } from "../../../src/features/calendar/FamilyCalendarPage";
import { renderRoute, signIn } from "../renderRoute";
import { makeCalendar, makeEvent } from "./calendarFixtures";

vi.setConfig({ testTimeout: 20_000 });

const family: Calendar = {
  ...makeCalendar({ id: "cal-family", name: "Familie" }),
  access: [
    {
      id: "a1",
      calendarId: "cal-family",
      userId: "user-anna",
      canView: true,
      canCreate: true,
      canEdit: true,
      canDelete: true,
    },
  ],
};
const NOW = new Date(2026, 2, 4, 9, 30);
const event = makeEvent({
  id: "e1",
  title: "Mittagessen",
  startAt: "2026-03-04T11:00:00Z",
  endAt: "2026-03-04T12:00:00Z",
  calendar: makeCalendar({ id: "cal-family", name: "Familie" }),
});

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ["Date"] });
  vi.spyOn(coreApi, "listCalendarEvents").mockResolvedValue([event]);
  vi.spyOn(coreApi, "listCalendars").mockResolvedValue([family]);
  vi.spyOn(coreApi, "listProfiles").mockResolvedValue([]);
});
afterEach(() => {
  cleanup();
  signIn(null, null);
  vi.useRealTimers();
});

const open = () => renderRoute("/calendar", <FamilyCalendarPage />, "/calendar");

describe("family calendar page", () => {
  it("asks for the family's events 45 days either side of today", async () => {
    open();
    await screen.findByText("Mittagessen");
    expect(coreApi.listCalendarEvents).toHaveBeenCalledWith({
      from: "2026-01-17T23:00:00.000Z",
      to: "2026-04-18T21:59:59.999Z",
      familyOnly: true,
    });
  });

  it("without a signed-in person nothing is writable and no calendars or people are loaded", async () => {
    open();
    fireEvent.click(await screen.findByText("Mittagessen"));
    const dialog = await screen.findByTestId("event-dialog");
    expect(within(dialog).getByRole("heading").textContent).toBe("Termindetails");
    expect(coreApi.listCalendars).not.toHaveBeenCalled();
    expect(coreApi.listProfiles).not.toHaveBeenCalled();
  });

  it("a parent with the rights edits; the people are loaded for the dialog only", async () => {
    signIn("user-anna", "PARENT", { "user-anna": ["admin"] });
    open();
    await waitFor(() => expect(coreApi.listCalendars).toHaveBeenCalled());
    expect(coreApi.listProfiles).not.toHaveBeenCalled();
    fireEvent.click(await screen.findByText("Mittagessen"));
    await waitFor(() =>
      expect(within(screen.getByTestId("event-dialog")).getByRole("heading").textContent).toBe("Termin bearbeiten"),
    );
    await waitFor(() => expect(coreApi.listProfiles).toHaveBeenCalled());
  });

  it("offers for a new event only the calendars whose events the page shows", async () => {
    const withAnna = (fields: NonNullable<Parameters<typeof makeCalendar>[0]>): Calendar => ({
      ...makeCalendar(fields),
      access: [{ ...family.access[0]!, id: `a-${fields.id}`, calendarId: fields.id! }],
    });
    vi.mocked(coreApi.listCalendars).mockResolvedValue([
      withAnna({ id: "cal-anna", name: "Anna", isFamilyCalendar: false }),
      family,
      withAnna({ id: "cal-old", name: "Alt", isFamilyCalendar: true, active: false }),
      withAnna({ id: "cal-sport", name: "Sport", isFamilyCalendar: true }),
    ]);
    signIn("user-anna", "PARENT", { "user-anna": ["admin"] });
    open();
    const slot = await screen.findByTestId("calendar-hour-slot-2026-03-04-14");
    await waitFor(() => expect((slot as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(slot);
    const dialog = await screen.findByTestId("event-dialog");
    const choices = within(dialog).getAllByRole("option");
    expect(choices.map((o) => o.textContent)).toEqual(["Familie", "Sport"]);
    expect((within(dialog).getByLabelText("Kalender") as HTMLSelectElement).value).toBe("cal-family");
  });
});
