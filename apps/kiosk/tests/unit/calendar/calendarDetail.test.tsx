import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Calendar, CalendarEvent, User } from "@pellora/contracts";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";

import { coreApi } from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import { CalendarDetailPage } from "../../../src/features/calendar/manage/CalendarDetailPage";
import { isSeriesMember } from "../../../src/features/calendar/manage/CalendarEventPanel";
import { renderRoute, signIn } from "../renderRoute";
import { makeCalendar, makeEvent } from "./calendarFixtures";

vi.setConfig({ testTimeout: 20_000 });

const NOW = new Date(2026, 2, 4, 9, 30);
const local: Calendar = { ...makeCalendar({ id: "cal-kids", name: "Kinder" }), access: [] };
const google: Calendar = {
  ...makeCalendar({ id: "cal-tsv", name: "TSV", provider: "GOOGLE", readOnly: true }),
  access: [],
};
const training = (calendar: Calendar, fields: Partial<CalendarEvent> = {}) =>
  makeEvent({
    id: "e1",
    title: "Training",
    startAt: "2026-03-05T16:00:00Z",
    endAt: "2026-03-05T17:30:00Z",
    calendar,
    ...fields,
  });
const users = [{ id: "user-tom", displayName: "Tom" }] as User[];

function open(calendar: Calendar, events: CalendarEvent[]) {
  vi.spyOn(coreApi, "getCalendar").mockResolvedValue(calendar);
  vi.spyOn(coreApi, "listCalendarEvents").mockResolvedValue(events);
  vi.spyOn(coreApi, "listUsers").mockResolvedValue(users);
  return renderRoute(
    "/parent/calendars/:calendarId/view",
    <CalendarDetailPage />,
    `/parent/calendars/${calendar.id}/view`,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ["Date"] });
  signIn("user-anna", "PARENT", { "user-anna": ["admin"] });
});
afterEach(() => {
  cleanup();
  signIn(null, null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const dialog = () => screen.getByTestId("event-dialog");

describe("calendar detail page: the event dialog", () => {
  it("a tapped row opens the form offering only this calendar; saving changes this date and closes", async () => {
    const update = vi.spyOn(coreApi, "updateCalendarEvent").mockResolvedValue(training(local));
    const view = open(local, [training(local)]);
    const invalidate = vi.spyOn(view.queryClient, "invalidateQueries");
    fireEvent.click(await screen.findByTestId("event-row-e1"));
    expect(within(dialog()).getByRole("heading").textContent).toBe("Termin bearbeiten");
    const choices = within(dialog()).getByLabelText("Kalender").querySelectorAll("option");
    expect([...choices].map((o) => o.textContent)).toEqual(["Kinder"]);
    await within(dialog()).findByLabelText("Tom");
    fireEvent.change(screen.getByTestId("event-title-input"), { target: { value: "Training (Halle 2)" } });
    fireEvent.click(screen.getByTestId("event-save-button"));
    await waitFor(() => expect(screen.queryByTestId("event-dialog")).toBeNull());
    expect(update).toHaveBeenCalledWith(
      "e1",
      expect.objectContaining({ title: "Training (Halle 2)", recurrenceEditScope: "THIS_INSTANCE" }),
      "token-user-anna",
    );
    expect(update.mock.calls[0]![1]).not.toHaveProperty("calendarId");
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
      ["calendar", "cal-kids"],
      ["calendar-events"],
      ["dashboard"],
    ]);
  });

  it("'Neu' creates an event in this calendar starting now", async () => {
    const create = vi.spyOn(coreApi, "createCalendarEvent").mockResolvedValue(training(local));
    open(local, []);
    await screen.findByText("Keine zukünftigen Einträge vorhanden.");
    await waitFor(() => expect(screen.getByTestId<HTMLButtonElement>("event-new-button").disabled).toBe(false));
    fireEvent.click(screen.getByTestId("event-new-button"));
    expect(within(dialog()).getByRole("heading").textContent).toBe("Termin erstellen");
    expect(screen.getByTestId<HTMLInputElement>("event-start-input").value).toBe("2026-03-04T09:30");
    fireEvent.change(screen.getByTestId("event-title-input"), { target: { value: "Zahnarzt" } });
    fireEvent.click(screen.getByTestId("event-save-button"));
    await waitFor(() => expect(screen.queryByTestId("event-dialog")).toBeNull());
    expect(create).toHaveBeenCalledWith(
      expect.objectContaining({ title: "Zahnarzt", calendarId: "cal-kids", startAt: "2026-03-04T08:30:00.000Z" }),
      "token-user-anna",
    );
  });

  it("deletes with the chosen scope of a Google series", async () => {
    const writableGoogle = { ...google, readOnly: false };
    const remove = vi.spyOn(coreApi, "deleteCalendarEvent").mockResolvedValue(training(writableGoogle));
    open(writableGoogle, [
      training(writableGoogle, { recurringEventId: "series-1", recurrenceInstanceType: "INSTANCE" }),
    ]);
    fireEvent.click(await screen.findByTestId("event-row-e1"));
    fireEvent.click(within(dialog()).getByLabelText("Ganze Serie"));
    fireEvent.click(within(dialog()).getByRole("button", { name: "Löschen" }));
    await waitFor(() => expect(screen.queryByTestId("event-dialog")).toBeNull());
    expect(remove).toHaveBeenCalledWith("e1", "SERIES", "token-user-anna");
  });

  it("a read-only calendar: 'Neu' is disabled, events open with save disabled and no delete", async () => {
    open(google, [training(google)]);
    fireEvent.click(await screen.findByTestId("event-row-e1"));
    expect(screen.getByTestId<HTMLButtonElement>("event-new-button").disabled).toBe(true);
    expect(within(dialog()).getByRole("heading").textContent).toBe("Termin bearbeiten");
    expect(screen.getByTestId<HTMLButtonElement>("event-save-button").disabled).toBe(true);
    expect(within(dialog()).queryByRole("button", { name: "Löschen" })).toBeNull();
    fireEvent.click(within(dialog()).getByRole("button", { name: "Schliessen" }));
    expect(screen.queryByTestId("event-dialog")).toBeNull();
  });

  it("a refused save keeps the dialog open with the core's message", async () => {
    vi.spyOn(coreApi, "updateCalendarEvent").mockRejectedValue(
      new PelloraApiError("Keine Berechtigung.", 403, "FORBIDDEN", null),
    );
    open(local, [training(local)]);
    fireEvent.click(await screen.findByTestId("event-row-e1"));
    fireEvent.click(screen.getByTestId("event-save-button"));
    expect((await within(dialog()).findByRole("alert")).textContent).toBe("Keine Berechtigung.");
    expect(screen.getByTestId<HTMLInputElement>("event-title-input").value).toBe("Training");
  });
});

describe("series members on the parent page", () => {
  it.each([
    [{ recurringEventId: null, recurrenceInstanceType: "SINGLE" }, false],
    [{ recurringEventId: "s1", recurrenceInstanceType: "SINGLE" }, true],
    [{ recurringEventId: null, recurrenceInstanceType: "MASTER" }, true],
    [{ recurringEventId: null, recurrenceInstanceType: "SINGLE", recurrenceRule: "FREQ=WEEKLY" }, false],
  ] as const)("%o is a series member: %s", (event, expected) => {
    expect(isSeriesMember(event as Pick<CalendarEvent, "recurringEventId" | "recurrenceInstanceType">)).toBe(expected);
  });
});
