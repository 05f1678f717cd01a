import type { Profile } from "@pellora/contracts";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Suspense } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createCoreApiClient } from "../../../src/api/client";
import * as runtime from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import { useKioskSessionStore } from "../../../src/features/auth/kioskSession";
import { FamilyHomePage } from "../../../src/features/home/FamilyHomePage";
import { BASE, fakeFetch } from "../fakeFetch";
import { emptyFamilyDashboard, userRecord } from "../fixtures";
import { renderDataOf, routine, step } from "../widgets/routineFixtures";
import { sentWidget } from "../widgets/widgetFixtures";

type Api = typeof runtime.coreApi;
const FAMILY = { id: "f1", name: "Familie", timezone: "Europe/Berlin", locale: "de-DE" };
const profile = (id: string, displayName: string): Profile => ({
  id,
  displayName,
  role: "CHILD",
  avatar: null,
  color: "#DB2777",
  active: true,
  starTotal: 3,
});
const healthAnswer = {
  data: {
    status: "READY" as const,
    service: "pellora-server" as const,
    database: { status: "OK" as const, journalMode: "wal", foreignKeys: true, busyTimeout: 1, migrationsOk: true },
    sync: { status: "OK" as const, pendingSyncCount: 3, failedSyncCount: 0, connectivity: "ONLINE" as const },
    timestamp: "2026-03-02T07:05:00.000Z",
  },
};

beforeEach(() => {
  vi.spyOn(runtime.coreApi, "health").mockResolvedValue(healthAnswer);
  vi.spyOn(runtime.coreApi, "setupStatus").mockResolvedValue({ hasFamily: true, family: FAMILY });
  vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue([profile("u2", "Mia"), profile("u3", "Tom")]);
  vi.spyOn(runtime.coreApi, "familyDashboard").mockResolvedValue(emptyFamilyDashboard);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  useKioskSessionStore.getState().setSession(null, null, null);
  useKioskSessionStore.getState().setRecognizedProfile(null, null);
});

function show() {
  const router = createMemoryRouter(
    [
      {
        path: "/",
        // As in the app's page frame: a part whose code loads on first use waits here.
        element: (
          <Suspense fallback={null}>
            <FamilyHomePage />
          </Suspense>
        ),
      },
      { path: "/parents", element: <p>Elternseite</p> },
    ],
    { initialEntries: ["/"] },
  );
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  shownClient = queryClient;
  return router;
}
let shownClient: QueryClient;

const tile = (id: string) => screen.getByTestId(`profile-card-${id}`);

describe("start-up", () => {
  it("gives up after 10 s with STARTUP_TIMEOUT; 'Erneut versuchen' starts a fresh attempt", async () => {
    vi.useFakeTimers();
    const setup = vi.spyOn(runtime.coreApi, "setupStatus");
    setup.mockImplementationOnce(
      () => new Promise((resolve) => setTimeout(() => resolve({ hasFamily: true, family: FAMILY }), 10_500)),
    );
    setup.mockResolvedValueOnce({ hasFamily: false, family: null });
    show();
    expect(screen.getByText("Pellora wird gestartet...")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(9_900));
    expect(screen.getByText("Pellora wird gestartet...")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByText("Pellora konnte nicht gestartet werden.")).toBeTruthy();
    expect(screen.getByText(/^Der Core antwortet nicht innerhalb von 10 Sekunden\. API: /)).toBeTruthy();
    // The late answer changes nothing.
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(screen.getByText("Pellora konnte nicht gestartet werden.")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Erneut versuchen" }));
    await act(() => vi.advanceTimersByTimeAsync(10));
    // The first-run form's code loads on first use.
    vi.useRealTimers();
    expect(await screen.findByRole("heading", { name: "Pellora einrichten" })).toBeTruthy();
    expect(setup).toHaveBeenCalledTimes(2);
  });

  it("the start-up card tries again by itself once the core answers, though the health last said all was well", async () => {
    // The health answered before the outage; the start-up status then fails while the core is away.
    const health = vi.spyOn(runtime.coreApi, "health");
    health.mockResolvedValueOnce(healthAnswer);
    health.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    health.mockResolvedValue(healthAnswer);
    vi.spyOn(runtime.coreApi, "setupStatus")
      .mockRejectedValueOnce(new TypeError("Failed to fetch"))
      .mockResolvedValue({ hasFamily: true, family: FAMILY });
    show();
    await screen.findByText("Pellora konnte nicht gestartet werden.");
    // No tap: the card goes once the core answers again.
    await waitFor(() => expect(screen.getByTestId("profile-card-u3")).toBeTruthy(), { timeout: 5_000 });
    expect(screen.queryByText("Pellora konnte nicht gestartet werden.")).toBeNull();
  });

  it("a failed later read of the start-up status (an outage) keeps the home page", async () => {
    show();
    await screen.findByTestId("profile-card-u3");
    await screen.findByText("Heute sind keine offenen Familienaufgaben sichtbar.");
    vi.spyOn(runtime.coreApi, "setupStatus").mockRejectedValue(new TypeError("Failed to fetch"));
    vi.spyOn(runtime.coreApi, "familyDashboard").mockRejectedValue(new TypeError("Failed to fetch"));
    await act(async () => {
      await shownClient.refetchQueries({ queryKey: ["setup"] });
      await shownClient.refetchQueries({ queryKey: ["dashboard"] });
    });
    expect(screen.queryByText("Pellora konnte nicht gestartet werden.")).toBeNull();
    expect(screen.queryByText("Family Home konnte nicht geladen werden.")).toBeNull();
    expect(tile("u3")).toBeTruthy();
    expect(screen.getByText("Heute sind keine offenen Familienaufgaben sichtbar.")).toBeTruthy();
  });

  it("set-up form: the PIN must be 4 to 8 digits; the core's refusal shows under the button", async () => {
    vi.spyOn(runtime.coreApi, "setupStatus").mockResolvedValue({ hasFamily: false, family: null });
    const create = vi
      .spyOn(runtime.coreApi, "createFamilySetup")
      .mockRejectedValue(new PelloraApiError("Bitte gib einen Familiennamen an.", 400, "VALIDATION_ERROR", null));
    show();
    const save = (await screen.findByTestId("setup-save-button")) as HTMLButtonElement;
    const pin = screen.getByTestId("setup-parent-pin-input") as HTMLInputElement;
    expect(pin.inputMode).toBe("numeric");
    for (const [value, enabled] of [
      ["", false],
      ["123", false],
      ["123456789", false],
      ["12a4", false],
      ["1234", true],
      ["12345678", true],
    ] as const) {
      fireEvent.change(pin, { target: { value } });
      expect(save.disabled, value).toBe(!enabled);
    }
    fireEvent.change(screen.getByTestId("setup-family-name-input"), { target: { value: " " } });
    fireEvent.click(save);
    expect((await screen.findByRole("alert")).textContent).toBe("Bitte gib einen Familiennamen an.");
    expect(create).toHaveBeenCalledWith(
      expect.objectContaining({ familyName: " ", parentDisplayName: "Mama", parentPin: "12345678" }),
    );
    expect((screen.getByTestId("setup-family-name-input") as HTMLInputElement).value).toBe(" ");
    expect(screen.getByText("Synchronisierung ausstehend")).toBeTruthy();
  });
});

describe("home", () => {
  it("draws no highlight for a recognition already over, and clears a running one when its time is up", async () => {
    useKioskSessionStore.getState().setRecognizedProfile("u2", Date.now() - 1);
    show();
    await screen.findByTestId("profile-card-u2");
    expect(tile("u2").getAttribute("aria-label")).toBe("Mia");

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    act(() => useKioskSessionStore.getState().setRecognizedProfile("u2", Date.now() + 8_000));
    expect(tile("u2").getAttribute("aria-label")).toBe("Mia Gesicht erkannt");
    expect(tile("u3").getAttribute("aria-label")).toBe("Tom");
    await act(() => vi.advanceTimersByTimeAsync(8_000));
    expect(useKioskSessionStore.getState().recognizedProfileId).toBeNull();
    expect(tile("u2").getAttribute("aria-label")).toBe("Mia");
  });

  it("keeps header and tiles when the family dashboard fails, and shows it after 'Erneut versuchen'", async () => {
    const dashboard = vi.spyOn(runtime.coreApi, "familyDashboard");
    dashboard.mockRejectedValueOnce(new PelloraApiError("Kaputt.", 500, "INTERNAL", null));
    show();
    await screen.findByText("Family Home konnte nicht geladen werden.");
    expect(tile("u3")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Erneut versuchen" }));
    await screen.findByText("Heute sind keine offenen Familienaufgaben sichtbar.");
    expect(screen.getByTestId("home-today-profiles").textContent).toBe("0");
  });

  it("shows the status as unreachable while the health fails", async () => {
    vi.spyOn(runtime.coreApi, "health").mockRejectedValue(new TypeError("Failed to fetch"));
    show();
    await waitFor(() => expect(screen.getByTestId("system-status-button").title).toBe("Core nicht erreichbar"));
    expect(screen.getByRole("button", { name: "Core nicht erreichbar. Systemzustand anzeigen" })).toBeTruthy();
  });

  it.each([
    ["a parent with task.create", "PARENT", ["task.create"], true],
    ["a child with admin", "CHILD", ["admin"], false],
  ] as const)("logged in as %s: badge, admin button %s", async (_, role, permissions, admin) => {
    vi.spyOn(runtime.coreApi, "personalDashboard").mockResolvedValue({
      user: {
        ...userRecord,
        role,
        permissions: [...permissions],
        theme: "SYSTEM",
        avatar: null,
        color: null,
        backgroundColor: null,
        pinConfigured: true,
      },
    } as Awaited<ReturnType<Api["personalDashboard"]>>);
    useKioskSessionStore.getState().setSession("tok", "u1", role === "PARENT" ? "PARENT" : "SELF");
    show();
    expect((await screen.findByTestId("account-login-badge")).textContent).toContain("Anna angemeldet");
    expect(screen.queryByRole("button", { name: "Adminbereich öffnen" }) !== null).toBe(admin);
    expect(screen.queryByTestId("login-button")).toBeNull();
  });

  it("shows the login button when the logged-in person's dashboard fails", async () => {
    vi.spyOn(runtime.coreApi, "personalDashboard").mockRejectedValue(new PelloraApiError("weg", 500, "X", null));
    useKioskSessionStore.getState().setSession("tok", "u1", "PARENT");
    show();
    await screen.findByTestId("profile-card-u2");
    await waitFor(() => expect(screen.getByTestId("login-button")).toBeTruthy());
    expect(screen.queryByTestId("account-login-badge")).toBeNull();
  });

  describe("the board as the core sends it, read by the client", () => {
    // The board draws its grid once it knows its width, which jsdom does not lay out.
    beforeEach(() => {
      vi.spyOn(Element.prototype, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 1200, 800));
    });
    /** The family dashboard answered with these widgets, through the real client's checks. */
    function answerWith(widgets: object[]) {
      const { impl } = fakeFetch({ body: { data: { ...emptyFamilyDashboard, widgets } } });
      const client = createCoreApiClient({ baseUrl: BASE, fetchImpl: impl });
      vi.spyOn(runtime.coreApi, "familyDashboard").mockImplementation(() => client.familyDashboard());
    }
    const untitled = routine("r1", [false], { titleSnapshot: "", steps: [step("r1", 1, { titleSnapshot: "" })] });
    const routines = (id: string) => sentWidget("routines.today", renderDataOf([untitled]), {}, { id });

    it("draws routines and steps without a title", async () => {
      answerWith([routines("w-routines")]);
      show();
      expect((await screen.findByTestId("routine-progress-r1")).textContent).toBe("0 / 1");
      expect(screen.getByTestId("routine-step-row-r1-s1")).toBeTruthy();
      expect(screen.queryByText("Family Home konnte nicht geladen werden.")).toBeNull();
    });

    it.each([
      ["content of no known shape", { kaputt: true }],
      ["a task without its title", { tasks: [{ id: "t1" }], progress: { completed: 0, total: 1 }, generatedAt: "" }],
    ])("a widget with %s fails alone; the others are drawn", async (_case, content) => {
      answerWith([sentWidget("tasks.today", content, {}, { id: "w-tasks" }), routines("w-routines")]);
      show();
      await screen.findByTestId("routine-card-r1");
      const failed = screen.getByTestId("dashboard-widget-w-tasks");
      expect(within(failed).getByRole("alert").textContent).toBe("Widget konnte nicht geladen werden.");
      expect(screen.queryByText("Family Home konnte nicht geladen werden.")).toBeNull();
    });
  });

  it("says so when there is nobody", async () => {
    vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue([]);
    show();
    await screen.findByText("Noch keine aktiven Profile vorhanden.");
  });
});
