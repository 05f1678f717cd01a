import type { Profile } from "@pellora/contracts";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createCoreApiClient } from "../../src/api/client";
import * as runtime from "../../src/api/core";
import { PelloraApiError } from "../../src/api/errors";
import { useKioskSessionStore } from "../../src/features/auth/kioskSession";
import { type ParentAuthValue, useParentAuth } from "../../src/features/auth/parentAuthContext";
import { ParentAuthProvider } from "../../src/features/auth/ParentAuthProvider";
import { ParentLoginPanel } from "../../src/features/auth/ParentLoginPanel";
import { type Answer, BASE, fakeFetch } from "./fakeFetch";

const helper = vi.hoisted(() => ({
  supported: true,
  authenticate: vi.fn<(options: unknown) => Promise<unknown>>(),
}));
vi.mock("../../src/features/auth/passkeyHelper", async () => ({
  PASSKEYS_UNSUPPORTED: "Passkeys sind in diesem Fenster nicht verfügbar.",
  passkeysSupported: () => helper.supported,
  authenticateWithPasskey: async (options: unknown) => {
    const { ScreenMessageError } = await import("../../src/api/errors");
    if (!helper.supported) throw new ScreenMessageError("Passkeys sind in diesem Fenster nicht verfügbar.");
    return helper.authenticate(options);
  },
  registerPasskey: vi.fn(),
}));

const profile = (id: string, displayName: string, role: "PARENT" | "CHILD"): Profile => ({
  id,
  displayName,
  role,
  avatar: null,
  color: null,
  active: true,
  starTotal: 0,
});
const FAMILY = [
  profile("user-anna", "Anna", "PARENT"),
  profile("user-mia", "Mia", "CHILD"),
  profile("user-tom", "Tom", "CHILD"),
];
/** Who has a PIN of their own, as each person's page tells it: Tom has one, Mia none. */
const PIN_SET: Record<string, boolean> = { "user-anna": true, "user-mia": false, "user-tom": true };

let queryClient: QueryClient;
let login: ReturnType<typeof vi.fn>;

beforeEach(() => {
  queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  useKioskSessionStore.getState().setSession(null, null, null);
  vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue(FAMILY);
  login = vi.fn();
  vi.spyOn(runtime.coreApi, "loginAccount").mockImplementation(login);
  vi.spyOn(runtime.coreApi, "personalDashboard").mockImplementation(
    async (userId: string) =>
      ({ user: { id: userId, pinConfigured: PIN_SET[userId] ?? false } }) as Awaited<
        ReturnType<typeof runtime.coreApi.personalDashboard>
      >,
  );
  helper.supported = true;
  helper.authenticate.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function wrap(children: ReactNode, path = "/calendar") {
  const router = createMemoryRouter([{ path: "*", element: <ParentAuthProvider>{children}</ParentAuthProvider> }], {
    initialEntries: [path],
  });
  return render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
}

function panel(onAuthenticated = vi.fn(), targetUserId?: string) {
  wrap(<ParentLoginPanel onAuthenticated={onAuthenticated} targetUserId={targetUserId} />);
  return onAuthenticated;
}

const press = (...keys: string[]) => {
  for (const key of keys) fireEvent.click(screen.getByTestId(`parent-pin-key-${key}`));
};
const mask = () => screen.getByTestId("parent-pin-mask").textContent;
const unlock = () => screen.getByTestId("parent-unlock-button") as HTMLButtonElement;

describe("PIN sign-in", () => {
  it("a parent needs four digits; the keypad takes eight at most and Löschen empties it", async () => {
    panel();
    await screen.findByTestId("auth-account-tile-user-anna");
    expect(screen.getByTestId("auth-account-tile-user-anna").dataset.selected).toBe("true");
    expect(unlock().disabled).toBe(true);
    press("1", "2", "3");
    expect(unlock().disabled).toBe(true);
    press("4");
    expect(unlock().disabled).toBe(false);
    press("5", "6", "7", "8", "9");
    expect(mask()).toBe("********");
    expect((screen.getByTestId("parent-pin-key-0") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("PIN, 8 Ziffern eingegeben")).toBeTruthy();
    fireEvent.click(screen.getByTestId("parent-pin-clear"));
    expect(mask()).toBe("");
  });

  it("signs a parent in with the PIN and stores the session the core decided", async () => {
    login.mockResolvedValue({
      authenticated: true,
      sessionToken: "tok-a",
      scope: "PARENT",
      role: "PARENT",
      userId: "user-anna",
    });
    const done = panel();
    await screen.findByTestId("auth-account-tile-user-anna");
    press("1", "2", "3", "4");
    fireEvent.click(unlock());
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1));
    expect(login).toHaveBeenCalledWith({ userId: "user-anna", pin: "1234" });
    expect(useKioskSessionStore.getState()).toMatchObject({
      sessionToken: "tok-a",
      sessionUserId: "user-anna",
      sessionScope: "PARENT",
    });
    // The PIN went straight to the call: nothing of it stays in the query cache.
    expect(
      JSON.stringify(
        queryClient
          .getQueryCache()
          .getAll()
          .map((q) => [q.queryKey, q.state.data]),
      ),
    ).not.toContain("1234");
    expect(queryClient.getMutationCache().getAll()).toHaveLength(0);
  });

  it("a child's tile shows the hint, clears typed digits, and signs in without a PIN", async () => {
    login.mockResolvedValue({
      authenticated: true,
      sessionToken: "t",
      scope: "SELF",
      role: "CHILD",
      userId: "user-mia",
    });
    panel();
    await screen.findByTestId("auth-account-tile-user-mia");
    press("1", "2");
    fireEvent.click(screen.getByTestId("auth-account-tile-user-mia"));
    expect(await screen.findByText("Für Mia ist keine PIN nötig – einfach anmelden.")).toBeTruthy();
    expect(mask()).toBe("");
    expect(unlock().disabled).toBe(false);
    fireEvent.click(unlock());
    await waitFor(() => expect(login).toHaveBeenCalledWith({ userId: "user-mia" }));
  });

  it("a child with a PIN of their own gets no hint, keeps the typed digits and needs four of them", async () => {
    login.mockResolvedValue({
      authenticated: true,
      sessionToken: "t",
      scope: "SELF",
      role: "CHILD",
      userId: "user-tom",
    });
    panel(vi.fn(), "user-tom");
    await screen.findByTestId("auth-account-tile-user-tom");
    await waitFor(() => expect(runtime.coreApi.personalDashboard).toHaveBeenCalledWith("user-tom"));
    press("2", "4", "6");
    await waitFor(() => expect(unlock().disabled).toBe(true));
    expect(screen.queryByText(/ist keine PIN nötig/)).toBeNull();
    press("8");
    expect(mask()).toBe("****");
    expect(unlock().disabled).toBe(false);
    fireEvent.click(unlock());
    await waitFor(() => expect(login).toHaveBeenCalledWith({ userId: "user-tom", pin: "2468" }));
  });

  const pick = (id: string) => () => fireEvent.click(screen.getByTestId(`auth-account-tile-${id}`));
  /** The account list as the next refetch brings it. */
  const relist = (accounts: Profile[]) => async () => {
    vi.mocked(runtime.coreApi.listProfiles).mockResolvedValue(accounts);
    await act(() => queryClient.refetchQueries({ queryKey: ["profiles"] }));
  };
  const BEN = profile("user-ben", "Ben", "CHILD");

  it.each([
    ["a parent's digits, then a child with a PIN is picked: cleared", undefined, "1234", pick("user-tom"), ""],
    ["a child's digits, then another child is picked: cleared", "user-mia", "12", pick("user-tom"), ""],
    ["a child's digits, then an account joins the list: cleared", "user-tom", "24", relist([...FAMILY, BEN]), ""],
    ["a child's digits, then the list changes order: cleared", "user-tom", "24", relist([...FAMILY].reverse()), ""],
    [
      "a child's digits, then a refetch with the same accounts and new star totals: kept",
      "user-tom",
      "24",
      relist(FAMILY.map((a) => ({ ...a, starTotal: a.starTotal + 3 }))),
      "**",
    ],
    ["a child's digits, then the same tile again: kept", "user-tom", "24", pick("user-tom"), "**"],
    ["a parent's digits, then an account joins the list: kept", undefined, "1234", relist([...FAMILY, BEN]), "****"],
  ])("%s", async (_name, target, digits, change, left) => {
    login.mockResolvedValue({ authenticated: false, sessionToken: null, scope: null, role: null, userId: null });
    panel(vi.fn(), target);
    await screen.findByTestId("auth-account-tile-user-tom");
    await waitFor(() => expect(runtime.coreApi.personalDashboard).toHaveBeenCalledTimes(target ? 1 : 0));
    press(...digits);
    expect(mask()).toBe("*".repeat(digits.length));
    await change();
    await waitFor(() => expect(mask()).toBe(left));
    if (left === "") {
      // What goes to the core for the account now selected is only what is typed for it.
      press("2", "4", "6", "8");
      fireEvent.click(unlock());
      await waitFor(() => expect(login).toHaveBeenCalledTimes(1));
      expect(login.mock.calls[0]![0].pin).toBe("2468");
    }
  });

  it("the answer whether a child has a PIN does not clear the digits the child is typing", async () => {
    let answer!: () => void;
    vi.mocked(runtime.coreApi.personalDashboard).mockImplementation(
      (userId: string) =>
        new Promise((resolve) => {
          answer = () =>
            resolve({ user: { id: userId, pinConfigured: false } } as Awaited<
              ReturnType<typeof runtime.coreApi.personalDashboard>
            >);
        }),
    );
    panel(vi.fn(), "user-mia");
    await screen.findByTestId("auth-account-tile-user-mia");
    await waitFor(() => expect(runtime.coreApi.personalDashboard).toHaveBeenCalledWith("user-mia"));
    press("1", "2");
    await act(async () => answer());
    expect(await screen.findByText("Für Mia ist keine PIN nötig – einfach anmelden.")).toBeTruthy();
    expect(mask()).toBe("**");
  });

  it.each([
    ["on a person's page the login button proposes that person", "/profile/user-tom", "user-tom"],
    ["below a person's page as well", "/profile/user-tom/timetable", "user-tom"],
    ["elsewhere the first parent", "/calendar", "user-anna"],
  ])("%s", async (_name, path, chosen) => {
    wrap(<span />, path);
    fireEvent.click(screen.getByTestId("login-button"));
    const tile = await screen.findByTestId(`auth-account-tile-${chosen}`);
    await waitFor(() => expect(tile.dataset.selected).toBe("true"));
    expect(screen.getAllByRole("radio")[0]).toBe(tile);
  });

  it.each([
    [
      "a refused PIN: PIN falsch, keypad emptied",
      () =>
        login.mockResolvedValue({ authenticated: false, sessionToken: null, scope: null, role: null, userId: null }),
      "parent-pin-error",
      "PIN falsch.",
      "",
    ],
    [
      "too many wrong PINs: the core's own text, the PIN stays",
      () =>
        login.mockRejectedValue(
          new PelloraApiError("Zu viele falsche PINs. Bitte in 42 s erneut versuchen.", 429, "TOO_MANY_ATTEMPTS", null),
        ),
      "parent-login-error",
      "Zu viele falsche PINs. Bitte in 42 s erneut versuchen.",
      "****",
    ],
    [
      "an error without the core's message: the general error",
      () => login.mockRejectedValue(new PelloraApiError("PELLORA_API_502", 502, "HTTP_502", null)),
      "parent-login-error",
      "Anmeldung fehlgeschlagen. Bitte erneut versuchen.",
      "****",
    ],
    [
      "no connection: the general error",
      () => login.mockRejectedValue(new TypeError("Failed to fetch")),
      "parent-login-error",
      "Anmeldung fehlgeschlagen. Bitte erneut versuchen.",
      "****",
    ],
  ])("%s", async (_name, arrange, testId, text, left) => {
    arrange();
    panel();
    await screen.findByTestId("auth-account-tile-user-anna");
    press("9", "9", "9", "9");
    fireEvent.click(unlock());
    expect((await screen.findByTestId(testId)).textContent).toBe(text);
    expect(mask()).toBe(left);
    expect(useKioskSessionStore.getState().sessionToken).toBeNull();
    press("1");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a target comes first and is marked; without accounts there is nothing to unlock", async () => {
    panel(vi.fn(), "user-mia");
    const tiles = await screen.findAllByRole("radio");
    expect(tiles.map((t) => t.dataset.testid)).toEqual([
      "auth-account-tile-user-mia",
      "auth-account-tile-user-anna",
      "auth-account-tile-user-tom",
    ]);
    expect(tiles[0]!.dataset.dashboardOwner).toBe("true");
    expect(tiles[0]!.dataset.selected).toBe("true");
    cleanup();
    vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue([]);
    panel();
    expect(await screen.findByText("Noch kein Account vorhanden.")).toBeTruthy();
    expect(unlock().disabled).toBe(true);
    expect(screen.queryByText("Mit Passkey bestätigen")).toBeNull();
  });
});

describe("passkey sign-in", () => {
  const ceremony = { ceremonyId: "c1", options: { challenge: "abc" } };

  it("signs in as a parent 250 ms after the verification", async () => {
    vi.spyOn(runtime.coreApi, "beginPasskeyAuthentication").mockResolvedValue(ceremony);
    const verify = vi
      .spyOn(runtime.coreApi, "verifyPasskeyAuthentication")
      .mockResolvedValue({ authenticated: true, sessionToken: "pk", userId: "user-anna" });
    helper.authenticate.mockResolvedValue({ id: "cred" });
    const done = panel();
    fireEvent.click(await screen.findByTestId("parent-passkey-other-button"));
    await waitFor(() => expect(screen.getByTestId("parent-passkey-status").dataset.state).toBe("success"));
    expect(verify).toHaveBeenCalledWith({
      ceremonyId: "c1",
      kioskSessionId: useKioskSessionStore.getState().kioskSessionId,
      response: { id: "cred" },
    });
    expect(useKioskSessionStore.getState().sessionToken).toBeNull();
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1));
    expect(useKioskSessionStore.getState()).toMatchObject({ sessionToken: "pk", sessionScope: "PARENT" });
  });

  it("Abbrechen makes a later answer of the browser harmless", async () => {
    vi.spyOn(runtime.coreApi, "beginPasskeyAuthentication").mockResolvedValue(ceremony);
    const verify = vi.spyOn(runtime.coreApi, "verifyPasskeyAuthentication");
    let answer!: (value: unknown) => void;
    helper.authenticate.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    panel();
    fireEvent.click(await screen.findByText("Mit Smartphone bestätigen"));
    expect(await screen.findByText("Warte auf Smartphone")).toBeTruthy();
    await waitFor(() => expect(helper.authenticate).toHaveBeenCalled());
    fireEvent.click(screen.getByText("Abbrechen"));
    await act(async () => answer({ id: "cred" }));
    expect(verify).not.toHaveBeenCalled();
    expect(screen.getByTestId("parent-passkey-status").dataset.state).toBe("cancelled");
    expect(screen.getByTestId("parent-passkey-status").textContent).toBe("Passkey-Anmeldung abgebrochen.");
  });

  /** The failure a call of the real client raises for the core's `answer` (status 200 unless given). */
  const clientFailure = async (answer: Answer): Promise<unknown> => {
    const client = createCoreApiClient({ baseUrl: BASE, fetchImpl: fakeFetch(answer).impl });
    return client.verifyPasskeyAuthentication({ ceremonyId: "c1", kioskSessionId: "k", response: {} }).catch((e) => e);
  };
  const helperFails = (error: unknown) => () => helper.authenticate.mockRejectedValue(error);
  const verifyFails = (error: unknown) => () =>
    vi.spyOn(runtime.coreApi, "verifyPasskeyAuthentication").mockRejectedValue(error);

  it.each([
    [
      "a refusal or time-out in the browser, as the passkey helper passes it on",
      helperFails(
        Object.assign(new Error("The operation either timed out or was not allowed."), { name: "NotAllowedError" }),
      ),
      "Passkey wurde abgebrochen oder nicht bestätigt.",
    ],
    [
      "an error of the core: its message",
      verifyFails(new PelloraApiError("Der Passkey konnte nicht bestätigt werden.", 400, "X", null)),
      "Der Passkey konnte nicht bestätigt werden.",
    ],
    [
      "an error of the core at the start: its message",
      () =>
        vi
          .spyOn(runtime.coreApi, "beginPasskeyAuthentication")
          .mockRejectedValue(new PelloraApiError("Kein Passkey eingerichtet.", 409, "NO_PASSKEY", null)),
      "Kein Passkey eingerichtet.",
    ],
    [
      "an error of the passkey helper: its message as it comes",
      helperFails(
        Object.assign(new Error("No available authenticator recognized any of the allowed credentials"), {
          name: "InvalidStateError",
        }),
      ),
      "No available authenticator recognized any of the allowed credentials",
    ],
    [
      "the helper in a window without passkeys",
      () => {
        helper.supported = false;
      },
      "Passkeys sind in diesem Fenster nicht verfügbar.",
    ],
    [
      "a result of the wrong shape: the check's message",
      async () => verifyFails(await clientFailure({ body: { data: { authenticated: false } } }))(),
      /^authenticated: .+; sessionToken: .+; userId: .+$/,
    ],
    [
      "no answer of the core: the shared line",
      verifyFails(new TypeError("Failed to fetch")),
      "Der Core ist nicht erreichbar.",
    ],
    [
      "an error of the core without a message of its own",
      async () => verifyFails(await clientFailure({ status: 502, text: "Bad Gateway" }))(),
      "Passkey-Anmeldung fehlgeschlagen.",
    ],
    ["an error with an empty message", helperFails(new Error("")), "Passkey-Anmeldung fehlgeschlagen."],
    ["a failure without any message", helperFails({}), "Passkey-Anmeldung fehlgeschlagen."],
  ] as const)("%s", async (_name, arrange, text) => {
    vi.spyOn(runtime.coreApi, "beginPasskeyAuthentication").mockResolvedValue(ceremony);
    helper.authenticate.mockResolvedValue({ id: "cred" });
    await arrange();
    panel();
    fireEvent.click(await screen.findByTestId("parent-passkey-other-button"));
    await waitFor(() => expect(screen.getByTestId("parent-passkey-status").dataset.state).toBe("error"));
    const shown = screen.getByTestId("parent-passkey-status").textContent;
    if (typeof text === "string") expect(shown).toBe(text);
    else expect(shown).toMatch(text);
    expect(useKioskSessionStore.getState().sessionToken).toBeNull();
    expect((screen.getByTestId("parent-passkey-other-button") as HTMLButtonElement).disabled).toBe(false);
  });

  it("an attempt without an outcome expires after 180 s", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.spyOn(runtime.coreApi, "beginPasskeyAuthentication").mockResolvedValue(ceremony);
    helper.authenticate.mockReturnValue(new Promise(() => undefined));
    panel();
    fireEvent.click(await screen.findByTestId("parent-passkey-other-button"));
    await act(async () => {
      vi.advanceTimersByTime(180_000);
    });
    expect(screen.getByTestId("parent-passkey-status").textContent).toBe("Passkey-Anmeldung abgelaufen.");
  });
});

describe("requests for a session", () => {
  let auth: ParentAuthValue;
  function Probe() {
    auth = useParentAuth();
    return null;
  }

  it("two requests wait for the dialog and both get false when it is closed", async () => {
    wrap(<Probe />);
    await waitFor(() => expect(auth.available).toBe(true));
    let first: Promise<boolean>;
    let second: Promise<boolean>;
    act(() => {
      first = auth.requestAuth({ targetUserId: "user-mia" });
      second = auth.requestParentAuth();
    });
    fireEvent.click(await screen.findByTestId("parent-auth-cancel-button"));
    await expect(first!).resolves.toBe(false);
    await expect(second!).resolves.toBe(false);
    expect(screen.queryByTestId("parent-auth-modal")).toBeNull();
  });

  it("a sign-in in the dialog resolves the waiting callers with true; a fitting session needs no dialog", async () => {
    login.mockResolvedValue({
      authenticated: true,
      sessionToken: "t",
      scope: "SELF",
      role: "CHILD",
      userId: "user-mia",
    });
    wrap(<Probe />);
    await waitFor(() => expect(auth.available).toBe(true));
    let request: Promise<boolean>;
    act(() => {
      request = auth.requestAuth({ targetUserId: "user-mia" });
    });
    await screen.findByTestId("auth-account-tile-user-mia");
    fireEvent.click(screen.getByTestId("parent-unlock-button"));
    await expect(request!).resolves.toBe(true);
    await expect(auth.requestAuth({ targetUserId: "user-mia" })).resolves.toBe(true);
    expect(screen.queryByTestId("parent-auth-modal")).toBeNull();
  });

  it("logout clears the session at once and then tells the core, whose failure does not matter", async () => {
    const logout = vi.spyOn(runtime.coreApi, "logoutSession").mockRejectedValue(new Error("offline"));
    useKioskSessionStore.getState().setSession("tok", "user-anna", "PARENT");
    wrap(<Probe />);
    await waitFor(() => expect(auth.available).toBe(true));
    act(() => auth.logoutParentAuth());
    expect(useKioskSessionStore.getState().sessionToken).toBeNull();
    expect(logout).toHaveBeenCalledWith("tok");
  });

  it("outside the provider nothing is available and requests give false", async () => {
    let outside!: ParentAuthValue;
    function Bare() {
      outside = useParentAuth();
      return null;
    }
    render(<Bare />);
    expect(outside.available).toBe(false);
    await expect(outside.requestParentAuth()).resolves.toBe(false);
  });
});
