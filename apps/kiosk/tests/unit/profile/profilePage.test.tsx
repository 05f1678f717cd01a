import type { PersonalDashboard, User } from "@pellora/contracts";
import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import { ProfilePage } from "../../../src/features/profile/ProfilePage";
import { isDarkBackground, profileRights } from "../../../src/features/profile/profileRules";
import { renderRoute, signIn } from "../renderRoute";

vi.setConfig({ testTimeout: 20_000 });

const person = (id: string, fields: Partial<User> = {}): User => ({
  id,
  familyId: "f1",
  displayName: id === "u-tom" ? "Tom" : id === "u-anna" ? "Anna" : "Mia",
  role: id === "u-anna" ? "PARENT" : "CHILD",
  avatar: "rocket",
  color: "#ea580c",
  theme: "SYSTEM",
  backgroundColor: null,
  active: true,
  permissions: [],
  pinConfigured: true,
  ...fields,
});

const AT = "2026-03-03T06:00:00Z";
function dashboardOf(user: User, fields: Partial<PersonalDashboard> = {}): PersonalDashboard {
  return {
    user,
    date: "2026-03-02",
    greeting: "Guten Morgen",
    widgets: [],
    tomorrow: { events: [], tasks: [], routines: [] },
    summary: { tasks: { completed: 0, total: 0 }, routines: { completed: 0, total: 0 } },
    ...fields,
  };
}

let users: Record<string, User>;
let timeoutSeconds: number | undefined;
beforeEach(() => {
  // The accordion scrolls an opened item into view; jsdom draws nothing to scroll.
  Element.prototype.scrollIntoView = () => {};
  users = { "u-tom": person("u-tom"), "u-mia": person("u-mia"), "u-anna": person("u-anna") };
  timeoutSeconds = undefined;
  vi.spyOn(coreApi, "personalDashboard").mockImplementation(async (id) => dashboardOf(users[id]!));
  vi.spyOn(coreApi, "familyDashboard").mockImplementation(
    async () =>
      ({
        widgets: [],
        ...(timeoutSeconds === undefined ? {} : { summary: { profileTimeoutSeconds: timeoutSeconds } }),
      }) as unknown as Awaited<ReturnType<typeof coreApi.familyDashboard>>,
  );
  vi.spyOn(coreApi, "setupStatus").mockResolvedValue({
    hasFamily: true,
    family: { id: "f1", name: "Familie", timezone: "Europe/Berlin", locale: "de-DE" },
  });
  vi.spyOn(coreApi, "listTimetables").mockResolvedValue([]);
});
afterEach(() => {
  cleanup();
  signIn(null, null);
  vi.useRealTimers();
});

const open = (id: string) => renderRoute("/profile/:id", <ProfilePage />, `/profile/${id}`);
const heading = () => screen.findByTestId("profile-heading");

describe("who may change what", () => {
  it.each([
    ["a child on their own page", "u-tom", "SELF", ["profile.manage", "profile.pin.change"], "u-tom", true, true],
    ["a child on a sibling's page", "u-tom", "SELF", ["profile.manage", "profile.pin.change"], "u-mia", false, false],
    ["a parent without the PIN right", "u-anna", "PARENT", ["profile.manage"], "u-mia", true, false],
    ["a parent with only the PIN right", "u-anna", "PARENT", ["profile.pin.change"], "u-mia", false, true],
    ["nobody signed in", null, null, [], "u-mia", false, false],
  ] as const)("%s", async (_what, who, scope, rights, page, look, pin) => {
    signIn(who, scope, who ? { [who]: [...rights] } : {});
    open(page);
    await heading();
    const button = screen.queryByTestId("profile-presentation-button");
    expect(button !== null).toBe(look || pin);
    if (!button) return;
    // The button reads "Profil"; its accessible name says what it does.
    expect(button.textContent).toBe("Profil");
    expect(screen.getByRole("button", { name: "Profil bearbeiten" })).toBe(button);
    fireEvent.click(button);
    const editor = screen.getByTestId("profile-editor");
    expect(within(editor).queryByRole("button", { name: "Avatar" }) !== null).toBe(look);
    expect(within(editor).queryByTestId("profile-presentation-save-button") !== null).toBe(look);
    expect(within(editor).queryByRole("button", { name: "Zugangsdaten" }) !== null).toBe(pin);
  });

  it.each([
    [null, "u-x", "u-a", { permissionsOf: null, managing: false }],
    ["SELF", "u-a", "u-a", { permissionsOf: "u-a", managing: true }],
    ["SELF", "u-a", "u-b", { permissionsOf: "u-a", managing: false }],
    ["PARENT", "u-p", "u-b", { permissionsOf: "u-p", managing: true }],
  ] as const)("scope %s of %s on %s", (scope, user, page, expected) => {
    expect(profileRights(scope, user, page)).toEqual(expected);
  });

  it.each([
    ["#000000", true],
    ["#777777", false],
    ["#0f172a", true],
    ["#f8fafc", false],
    ["black", false],
    ["#00000", false],
  ])("background %s is dark: %s", (colour, dark) => expect(isDarkBackground(colour)).toBe(dark));
});

describe("the page", () => {
  it("greets, fills the page with the person's colours and lists tomorrow's dated tasks and routines", async () => {
    users["u-mia"] = person("u-mia", { backgroundColor: "#000000", color: "#7c3aed" });
    const task = { id: "t1", titleSnapshot: "Turnbeutel packen", dueAt: AT };
    const undated = { id: "t2", titleSnapshot: "Irgendwann", dueAt: null };
    vi.mocked(coreApi.personalDashboard).mockResolvedValue(
      dashboardOf(users["u-mia"], {
        tomorrow: {
          events: [],
          tasks: [task, undated] as never,
          routines: [{ id: "r1", titleSnapshot: "Morgenroutine", scheduledFor: AT }] as never,
        },
      }),
    );
    open("u-mia");
    expect((await heading()).textContent).toBe("Guten Morgen, Mia");
    const page = screen.getByTestId("page-profile");
    expect(page.style.backgroundColor).toBe("rgb(0, 0, 0)");
    expect(page.className).toContain("text-white");
    const tomorrow = screen.getByRole("region", { name: "Morgen" });
    expect(within(tomorrow).getByText("Turnbeutel packen")).toBeTruthy();
    expect(within(tomorrow).getByText("Morgenroutine")).toBeTruthy();
    expect(within(tomorrow).queryByText("Irgendwann")).toBeNull();
  });

  it("shows the failure with a retry; the tomorrow card does not claim that nothing is open", async () => {
    vi.mocked(coreApi.personalDashboard).mockRejectedValueOnce(new Error("weg"));
    open("u-mia");
    const retry = await screen.findByRole("button", { name: "Erneut versuchen" });
    const tomorrow = screen.getByRole("region", { name: "Morgen" });
    expect(within(tomorrow).getByText("Was morgen ansteht, konnte nicht geladen werden.")).toBeTruthy();
    fireEvent.click(retry);
    expect((await heading()).textContent).toBe("Guten Morgen, Mia");
    expect(within(tomorrow).queryByText("Was morgen ansteht, konnte nicht geladen werden.")).toBeNull();
  });

  it("for an unknown person says so, with no greeting and no board, and keeps the way home", async () => {
    vi.mocked(coreApi.personalDashboard).mockRejectedValue(
      new PelloraApiError("Diese Person gibt es nicht.", 404, "NOT_FOUND", null),
    );
    open("u-nobody");
    expect((await screen.findByTestId("profile-unknown")).textContent).toBe("Diese Person gibt es nicht.");
    expect(screen.queryByTestId("profile-heading")).toBeNull();
    expect(screen.queryByText(/Hallo/)).toBeNull();
    expect(screen.queryByTestId("dashboard-board")).toBeNull();
    expect(screen.getByTestId("parent-back-button").textContent).toBe("Zurück zur Familie");
  });

  it("saves the look with all four fields, closes the editor and refetches the person", async () => {
    signIn("u-tom", "SELF", { "u-tom": ["profile.manage"] });
    const save = vi.spyOn(coreApi, "updateUserPresentation").mockImplementation(async (_id, body) => {
      users["u-tom"] = { ...users["u-tom"]!, ...(body as Partial<User>) };
      return users["u-tom"]!;
    });
    open("u-tom");
    await heading();
    fireEvent.click(screen.getByTestId("profile-presentation-button"));
    fireEvent.click(screen.getByRole("button", { name: "Dashboard Design" }));
    fireEvent.click(screen.getByRole("button", { name: "Hintergrundfarbe #ecfeff" }));
    fireEvent.click(screen.getByRole("button", { name: "Dunkel" }));
    fireEvent.click(screen.getByTestId("profile-presentation-save-button"));
    await waitFor(() => expect(screen.queryByTestId("profile-editor")).toBeNull());
    expect(save).toHaveBeenCalledWith(
      "u-tom",
      { avatar: "rocket", color: "#ea580c", theme: "DARK", backgroundColor: "#ecfeff" },
      "token-u-tom",
    );
    await waitFor(() => expect(screen.getByTestId("page-profile").style.backgroundColor).toBe("rgb(236, 254, 255)"));
  });

  it("keeps the editor and its draft open after a failed save", async () => {
    signIn("u-tom", "SELF", { "u-tom": ["profile.manage"] });
    vi.spyOn(coreApi, "updateUserPresentation").mockRejectedValue(new Error("nein"));
    open("u-tom");
    await heading();
    fireEvent.click(screen.getByTestId("profile-presentation-button"));
    fireEvent.click(screen.getByRole("button", { name: "Dashboard Design" }));
    fireEvent.click(screen.getByRole("button", { name: "Hell" }));
    fireEvent.click(screen.getByTestId("profile-presentation-save-button"));
    expect((await screen.findByRole("alert")).textContent).toBe("Darstellung konnte nicht gespeichert werden.");
    expect(screen.getByRole("button", { name: "Hell" }).getAttribute("aria-pressed")).toBe("true");
  });

  it.each([
    ["a change", "13579", null, "PIN wurde geändert.", null],
    ["a removal", null, null, "PIN wurde entfernt.", null],
    [
      "a refused change",
      "13579",
      new PelloraApiError("kaputt", 500, "X", null),
      null,
      "PIN konnte nicht gespeichert werden.",
    ],
  ])("PIN: %s", async (_what, pin, failure, message, error) => {
    signIn("u-tom", "SELF", { "u-tom": ["profile.pin.change"] });
    const call = vi.spyOn(coreApi, "updateUserPin").mockImplementation(async () => {
      if (failure) throw failure;
      return users["u-tom"]!;
    });
    open("u-tom");
    await heading();
    fireEvent.click(screen.getByTestId("profile-presentation-button"));
    fireEvent.click(screen.getByRole("button", { name: "Zugangsdaten" }));
    const field = screen.getByTestId("profile-pin-input") as HTMLInputElement;
    if (pin === null) fireEvent.click(screen.getByTestId("profile-pin-remove-button"));
    else {
      fireEvent.change(field, { target: { value: pin } });
      fireEvent.click(screen.getByTestId("profile-pin-save-button"));
    }
    await waitFor(() => expect(call).toHaveBeenCalledWith("u-tom", pin, "token-u-tom"));
    const status = await screen.findByRole("status");
    expect(status.textContent).toBe(message ?? error);
    expect(field.value).toBe(failure ? pin : "");
    // Closing the editor forgets what was typed.
    fireEvent.change(field, { target: { value: "2468" } });
    fireEvent.click(screen.getByRole("button", { name: "Profil schließen" }));
    fireEvent.click(screen.getByTestId("profile-presentation-button"));
    fireEvent.click(screen.getByRole("button", { name: "Zugangsdaten" }));
    expect((screen.getByTestId("profile-pin-input") as HTMLInputElement).value).toBe("");
  });

  it("never lets a parent's PIN be removed", async () => {
    signIn("u-anna", "PARENT", { "u-anna": ["admin"] });
    open("u-anna");
    await heading();
    fireEvent.click(screen.getByTestId("profile-presentation-button"));
    fireEvent.click(screen.getByRole("button", { name: "Zugangsdaten" }));
    expect((screen.getByTestId("profile-pin-remove-button") as HTMLButtonElement).disabled).toBe(true);
  });

  it("offers the timetable only for an active one", async () => {
    vi.mocked(coreApi.listTimetables).mockResolvedValue([{ timetable: { active: true } }] as never);
    const { router } = open("u-mia");
    fireEvent.click(await screen.findByRole("button", { name: "Stundenplan" }));
    expect(router.state.location.pathname).toBe("/profile/u-mia/timetable");
  });
});

describe("the return to the family home", () => {
  const settle = async () => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
  };
  const advance = (seconds: number) => act(() => vi.advanceTimersByTimeAsync(seconds * 1000));
  /** Tom's own profile with its presentation editor open; `changed`: the theme set to dark, not saved. */
  const tomsEditor = async ({ changed }: { changed: boolean }) => {
    signIn("u-tom", "SELF", { "u-tom": ["profile.manage"] });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { router } = open("u-tom");
    await heading();
    fireEvent.click(screen.getByTestId("profile-presentation-button"));
    if (changed) {
      fireEvent.click(screen.getByRole("button", { name: "Dashboard Design" }));
      fireEvent.click(screen.getByRole("button", { name: "Dunkel" }));
    }
    return router;
  };

  it.each([
    ["the default minute", undefined, 60],
    ["the family's idle time", 20, 20],
  ])("after %s without input; a tap just before restarts the full period", async (_what, setting, seconds) => {
    timeoutSeconds = setting;
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { router } = open("u-mia");
    await heading();
    await settle();
    await advance(seconds - 1);
    fireEvent.pointerDown(document.body);
    await advance(seconds - 1);
    expect(router.state.location.pathname).toBe("/profile/u-mia");
    await advance(1.5);
    expect(router.state.location.pathname).toBe("/");
  });

  it.each([
    ["unsaved changes", true],
    ["nothing changed", false],
  ])("returns home after the idle time with the editor open and %s, asking nothing", async (_what, changed) => {
    const router = await tomsEditor({ changed });
    await advance(59);
    expect(router.state.location.pathname).toBe("/profile/u-tom");
    await advance(2);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(router.state.location.pathname).toBe("/");
  });
});
