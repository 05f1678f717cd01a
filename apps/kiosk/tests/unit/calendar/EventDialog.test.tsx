import { afterEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Calendar } from "@pellora/contracts";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";

import { PelloraApiError } from "../../../src/api/errors";
import { EventDialog, type EventDialogProps } from "../../../src/features/calendar/EventDialog";
import { makeCalendar, makeEvent } from "./calendarFixtures";

afterEach(cleanup);

const family: Calendar = { ...makeCalendar({ id: "cal-family", name: "Familie" }), access: [] };
const work: Calendar = { ...makeCalendar({ id: "cal-work", name: "Arbeit" }), access: [] };
const people = [
  { id: "user-anna", displayName: "Anna" },
  { id: "user-mia", displayName: "Mia" },
];

function open(props: Partial<EventDialogProps> & Pick<EventDialogProps, "state">) {
  const handlers = {
    onCreate: vi.fn(),
    onSave: vi.fn(),
    onDelete: vi.fn(),
    onClose: vi.fn(),
    onRecurrenceEditScopeChange: vi.fn(),
  };
  render(
    <EventDialog calendars={[family, work]} userOptions={people} readOnly={false} canDelete {...handlers} {...props} />,
  );
  return { ...handlers, dialog: screen.getByTestId("event-dialog"), user: userEvent.setup() };
}

const series = (provider: "LOCAL" | "GOOGLE") =>
  makeEvent({
    id: "s1",
    title: "Klavier",
    startAt: "2026-03-02T14:30:00Z",
    endAt: "2026-03-02T15:15:00Z",
    provider,
    calendar: makeCalendar({ id: "cal-family", name: "Familie", provider }),
    recurringEventId: "series-1",
    recurrenceInstanceType: "INSTANCE",
  });

describe("EventDialog", () => {
  it("creates from a slot: an hour from the slot, the first calendar, ticked people", async () => {
    const { dialog, user, onCreate } = open({ state: { mode: "create", initialDate: new Date(2026, 2, 3, 14) } });
    expect(within(dialog).getByRole("heading").textContent).toContain("Termin erstellen");
    expect((screen.getByTestId("event-start-input") as HTMLInputElement).value).toBe("2026-03-03T14:00");
    expect((screen.getByTestId("event-end-input") as HTMLInputElement).value).toBe("2026-03-03T15:00");
    expect((screen.getByRole("checkbox", { name: "Ganztag" }) as HTMLInputElement).checked).toBe(false);
    const save = screen.getByTestId("event-save-button");
    expect((save as HTMLButtonElement).disabled).toBe(true);
    await user.type(screen.getByTestId("event-title-input"), "Zahnarzt");
    await user.click(screen.getByTestId("event-participant-user-mia"));
    await user.click(save);
    expect(onCreate).toHaveBeenCalledWith(
      expect.objectContaining({ title: "Zahnarzt", calendarId: "cal-family", participantUserIds: ["user-mia"] }),
    );
  });

  it("a title of blanks may be sent; the core's refusal keeps the form and shows its message", async () => {
    const { user, onCreate } = open({ state: { mode: "create", initialDate: new Date(2026, 2, 3, 14) } });
    onCreate.mockRejectedValueOnce(new PelloraApiError("Der Titel fehlt.", 400, "VALIDATION_ERROR", null));
    await user.type(screen.getByTestId("event-title-input"), "   ");
    await user.click(screen.getByTestId("event-save-button"));
    expect((await screen.findByRole("alert")).textContent).toContain("Der Titel fehlt.");
    expect((screen.getByTestId("event-title-input") as HTMLInputElement).value).toBe("   ");
    await waitFor(() => expect((screen.getByTestId("event-save-button") as HTMLButtonElement).disabled).toBe(false));
  });

  it("an end before the start is not sent", async () => {
    const { user, onCreate } = open({ state: { mode: "create", initialDate: new Date(2026, 2, 3, 14) } });
    await user.type(screen.getByTestId("event-title-input"), "Zahnarzt");
    const end = screen.getByTestId("event-end-input");
    await user.clear(end);
    await user.type(end, "2026-03-03T13:00");
    await user.click(screen.getByTestId("event-save-button"));
    expect(screen.getByRole("alert").textContent).toContain("Das Ende liegt vor dem Beginn.");
    expect(onCreate).not.toHaveBeenCalled();
  });

  it("without a calendar nothing can be created", () => {
    open({ state: { mode: "create", initialDate: new Date(2026, 2, 3, 14) }, calendars: [] });
    expect((screen.getByTestId("event-title-input") as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByTestId("event-save-button") as HTMLButtonElement).disabled).toBe(true);
  });

  it("edit offers only the event's calendar and deletes with the scope", async () => {
    const event = makeEvent({
      id: "e1",
      title: "Einkauf",
      startAt: "2026-03-07T09:00:00Z",
      endAt: "2026-03-07T11:00:00Z",
      calendar: makeCalendar({ id: "cal-family", name: "Familie" }),
    });
    const { dialog, user, onDelete, onSave } = open({
      state: { mode: "edit", event, recurrenceEditScope: "THIS_INSTANCE" },
    });
    expect(within(dialog).getByRole("heading").textContent).toContain("Termin bearbeiten");
    expect(
      within(dialog)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["Familie"]);
    expect(screen.queryByTestId("event-series-notice")).toBeNull();
    await user.click(screen.getByTestId("event-save-button"));
    expect(onSave).toHaveBeenCalledWith(event, expect.objectContaining({ title: "Einkauf" }), "THIS_INSTANCE");
    await user.click(screen.getByRole("button", { name: "Löschen" }));
    expect(onDelete).toHaveBeenCalledWith(event, "THIS_INSTANCE");
  });

  it.each([
    ["without the right to delete", { canDelete: false }],
    ["read-only", { readOnly: true }],
  ])("edit %s has no delete button", (_, props) => {
    const event = makeEvent({ id: "e1", startAt: "2026-03-07T09:00:00Z", endAt: "2026-03-07T11:00:00Z" });
    open({ state: { mode: "edit", event, recurrenceEditScope: "THIS_INSTANCE" }, ...props });
    expect(screen.queryByRole("button", { name: "Löschen" })).toBeNull();
  });

  it("a local series shows the notice without a choice", () => {
    open({ state: { mode: "edit", event: series("LOCAL"), recurrenceEditScope: "THIS_INSTANCE" } });
    expect(screen.getByTestId("event-series-notice").textContent).toContain(
      "Dieser Termin ist Teil einer Terminserie.",
    );
    expect(screen.queryByRole("radio")).toBeNull();
  });

  it("a Google series offers this date or the whole series", async () => {
    const { user, onRecurrenceEditScopeChange } = open({
      state: { mode: "edit", event: series("GOOGLE"), recurrenceEditScope: "THIS_INSTANCE" },
    });
    expect((screen.getByRole("radio", { name: "Nur diesen Termin" }) as HTMLInputElement).checked).toBe(true);
    await user.click(screen.getByRole("radio", { name: "Ganze Serie" }));
    expect(onRecurrenceEditScopeChange).toHaveBeenCalledWith("SERIES");
  });

  it("readonly shows the details and closes only by its buttons", async () => {
    const event = {
      ...series("LOCAL"),
      location: "Musikschule",
      description: "Noten\nmitbringen",
    };
    const { dialog, user, onClose } = open({ state: { mode: "readonly", event } });
    expect(within(dialog).getByRole("heading").textContent).toContain("Termindetails");
    expect(screen.getByTestId("event-detail-time").textContent).toContain("02.03.2026 15:30 - 16:15");
    expect(screen.getByTestId("event-detail-location").textContent).toContain("Musikschule");
    expect(screen.getByTestId("event-detail-recurrence").textContent).toContain("Einzeltermin einer Serie");
    expect(screen.getByTestId("event-detail-description").textContent).toContain("Noten\nmitbringen");
    await user.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    await user.click(within(dialog).getAllByRole("button", { name: "Schliessen" })[0]!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
