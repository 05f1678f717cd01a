import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render as renderPlain, screen, waitFor } from "@testing-library/react";
import { type ReactElement, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Calendar, CalendarEvent } from "@pellora/contracts";

import { coreApi } from "../../../src/api/core";
import { usePermissionStore } from "../../../src/features/auth/permissions";
import { agendaTimeText } from "../../../src/features/widgets/calendar.agenda/agendaFormat";
import { CalendarAgendaWidget } from "../../../src/features/widgets/calendar.agenda/CalendarAgendaWidget";
import { CalendarViewWidget } from "../../../src/features/widgets/calendar.view/CalendarViewWidget";
import { makeCalendar, makeEvent } from "../calendar/calendarFixtures";
import { type WidgetActions, WidgetActionsProvider } from "../widgetActions";
import { widgetOf } from "./widgetFixtures";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  usePermissionStore.setState({ userPermissions: {} });
});

/** Renders inside a fresh query cache, on a board with `actions` when given. */
function render(element: ReactElement, actions?: Partial<WidgetActions>) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const invalidated: unknown[] = [];
  vi.spyOn(client, "invalidateQueries").mockImplementation(async (filters) => {
    invalidated.push(filters?.queryKey);
  });
  const view = renderPlain(
    <QueryClientProvider client={client}>
      {actions ? <WidgetActionsProvider value={actions as WidgetActions}>{element}</WidgetActionsProvider> : element}
    </QueryClientProvider>,
  );
  const rerender = (next: ReactElement) =>
    view.rerender(<QueryClientProvider client={client}>{next}</QueryClientProvider>);
  return { ...view, rerender, invalidated };
}

const calendar = (fields: Parameters<typeof makeCalendar>[0] = {}, access: Calendar["access"] = []): Calendar => ({
  ...makeCalendar(fields),
  access,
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
    render(<CalendarAgendaWidget widget={widgetOf("calendar.agenda", null)} />);
    expect(screen.getByText("Termine werden geladen.")).toBeTruthy();
    cleanup();
    render(<CalendarAgendaWidget widget={widgetOf("calendar.agenda", content([]))} />);
    expect(screen.getByText("Keine anstehenden Termine.")).toBeTruthy();
  });

  it("lists the events in the content's order and opens one read-only outside a board", async () => {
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
    render(<CalendarAgendaWidget widget={widgetOf("calendar.agenda", content(events))} />);
    const buttons = screen.getAllByTestId(/^calendar-widget-event-/);
    expect(buttons.map((b) => b.dataset.testid)).toEqual(["calendar-widget-event-b", "calendar-widget-event-a"]);
    expect(buttons[0]!.textContent).toBe("TurnenMo., 02.03., 16:00 - Familie");
    expect(screen.getByText("Turnen").style.color).toBe("rgb(37, 99, 235)");
    expect(screen.getByText("Zahnarzt").style.color).toBe("rgb(15, 23, 42)");
    expect(screen.queryByRole("button", { name: "Termin" })).toBeNull();

    fireEvent.click(buttons[0]!);
    const dialog = await screen.findByRole("dialog", { name: "Termindetails" });
    expect(dialog.textContent).toContain("Turnen");
    expect(screen.getByTestId("event-detail-location").textContent).toBe("Halle");
    fireEvent.click(screen.getAllByRole("button", { name: "Schliessen" })[0]!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("on a board, lets a person with the rights create events and edit one, with the board's token", async () => {
    usePermissionStore.setState({ userPermissions: { mia: ["calendar.create", "calendar.editAll"] } });
    const update = vi.spyOn(coreApi, "updateCalendarEvent").mockResolvedValue({} as CalendarEvent);
    vi.spyOn(coreApi, "listProfiles").mockResolvedValue([]);
    const own = calendar({}, [
      {
        id: "acc",
        calendarId: "cal-family",
        userId: "mia",
        canView: true,
        canCreate: true,
        canEdit: true,
        canDelete: true,
      },
    ]);
    const event = makeEvent({
      id: "e",
      title: "Turnen",
      startAt: "2026-03-02T15:00:00Z",
      endAt: "2026-03-02T16:00:00Z",
    });
    const { invalidated } = render(
      <CalendarAgendaWidget
        widget={widgetOf("calendar.agenda", { calendars: [own], events: [event], generatedAt: "" })}
      />,
      { sessionUserId: null, actorUserId: "mia", sessionToken: "board-token" },
    );
    expect(screen.getByRole("button", { name: "Termin" })).toBeTruthy();
    fireEvent.click(screen.getByTestId("calendar-widget-event-e"));
    expect(screen.getByRole("dialog", { name: "Termin bearbeiten" })).toBeTruthy();
    fireEvent.click(screen.getByTestId("event-save-button"));
    await waitFor(() => expect(update).toHaveBeenCalled());
    expect(update.mock.calls[0]![0]).toBe("e");
    expect(update.mock.calls[0]![2]).toBe("board-token");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(invalidated).toEqual([["calendar-events"], ["dashboard"]]);
  });

  it("a person without rights on the board sees no new-event button and only the details", () => {
    usePermissionStore.setState({ userPermissions: { tom: [] } });
    const event = makeEvent({ id: "e", startAt: "2026-03-02T15:00:00Z", endAt: "2026-03-02T16:00:00Z" });
    render(<CalendarAgendaWidget widget={widgetOf("calendar.agenda", content([event]))} />, {
      sessionUserId: "tom",
      actorUserId: null,
      sessionToken: "t",
    });
    expect(screen.queryByRole("button", { name: "Termin" })).toBeNull();
    fireEvent.click(screen.getByTestId("calendar-widget-event-e"));
    expect(screen.getByRole("dialog", { name: "Termindetails" })).toBeTruthy();
  });
});

describe("calendar widgets on a board without a session", () => {
  const access = (userId: string) => ({
    id: `acc-${userId}`,
    calendarId: "cal-family",
    userId,
    canView: true,
    canCreate: true,
    canEdit: true,
    canDelete: true,
  });
  const event = makeEvent({ id: "e", title: "Turnen", startAt: "2026-03-02T15:00:00Z", endAt: "2026-03-02T16:00:00Z" });
  const widget = widgetOf("calendar.agenda", {
    calendars: [calendar({}, [access("mia"), access("anna")])],
    events: [event],
    generatedAt: "",
  });
  const signedOut = { sessionUserId: null, actorUserId: "mia", sessionToken: null };

  /** The agenda on Mia's board; the sign-in, when it succeeds, gives the board `signedIn`'s session. */
  function renderSignedOut(signIn: { ok: boolean; as?: string }) {
    let setActions: (next: Partial<WidgetActions>) => void = () => undefined;
    const onRequireActionAuth = vi.fn(async () => {
      if (signIn.ok) act(() => setActions({ ...signedOut, sessionUserId: signIn.as!, sessionToken: "new-token" }));
      return signIn.ok;
    });
    function Board() {
      const [actions, set] = useState<Partial<WidgetActions>>({ ...signedOut, onRequireActionAuth });
      setActions = (next) => set({ ...next, onRequireActionAuth });
      return (
        <WidgetActionsProvider value={actions as WidgetActions}>
          <CalendarAgendaWidget widget={widget} />
        </WidgetActionsProvider>
      );
    }
    render(<Board />);
    return onRequireActionAuth;
  }

  it.each<[string, string, { ok: boolean; as?: string }, string | null]>([
    ["a new event, Mia signs in", "Termin", { ok: true, as: "mia" }, "Termin erstellen"],
    ["a new event, Anna signs in (her rights load first)", "Termin", { ok: true, as: "anna" }, "Termin erstellen"],
    ["a new event, the sign-in is declined", "Termin", { ok: false }, null],
    ["an event, Mia signs in", "Turnen", { ok: true, as: "mia" }, "Termin bearbeiten"],
    ["an event, the sign-in is declined", "Turnen", { ok: false }, "Termindetails"],
  ])("%s", async (_name, tapped, signIn, dialog) => {
    usePermissionStore.setState({ userPermissions: { mia: ["calendar.create", "calendar.editAll"] } });
    const dashboard = vi
      .spyOn(coreApi, "personalDashboard")
      .mockResolvedValue({ user: { permissions: ["admin"] } } as Awaited<ReturnType<typeof coreApi.personalDashboard>>);
    vi.spyOn(coreApi, "listProfiles").mockResolvedValue([]);
    const create = vi.spyOn(coreApi, "createCalendarEvent").mockResolvedValue({} as CalendarEvent);
    const askForSignIn = renderSignedOut(signIn);

    // Nothing a session is needed for opens before the sign-in was asked for.
    const button = tapped === "Termin" ? screen.getByRole("button", { name: "Termin" }) : screen.getByText(tapped);
    fireEvent.click(button);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(askForSignIn).toHaveBeenCalledTimes(1);

    if (dialog === null) {
      await waitFor(() => expect(askForSignIn.mock.results[0]?.value).resolves.toBe(false));
      expect(screen.queryByRole("dialog")).toBeNull();
      return;
    }
    await screen.findByRole("dialog", { name: dialog });
    if (signIn.as === "anna") expect(dashboard).toHaveBeenCalledWith("anna", undefined);
    if (dialog !== "Termin erstellen") return;
    fireEvent.change(screen.getByTestId("event-title-input"), { target: { value: "Zahnarzt" } });
    fireEvent.click(screen.getByTestId("event-save-button"));
    await waitFor(() => expect(create).toHaveBeenCalledTimes(1));
    expect(create.mock.calls[0]![0]).toMatchObject({ title: "Zahnarzt", calendarId: "cal-family" });
    expect(create.mock.calls[0]![1]).toBe("new-token");
  });
});

describe("calendar view widget", () => {
  it("starts in the setting's mode and follows a change of that setting", () => {
    const now = new Date("2026-03-02T10:00:00+01:00");
    const widget = (mode: string) => widgetOf("calendar.view", content([]), { defaultViewMode: mode });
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
