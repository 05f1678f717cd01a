import { EMPTY_ROW_MARKER } from "@pellora/contracts";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import { useKioskSessionStore } from "../../../src/features/auth/kioskSession";
import { ParentAuthContext } from "../../../src/features/auth/parentAuthContext";
import { ProfileTimetableEditorPage } from "../../../src/features/timetable/ProfileTimetableEditorPage";
import { ProfileTimetablePage } from "../../../src/features/timetable/ProfileTimetablePage";
import { renderRoute, signIn } from "../renderRoute";
import { effective, entry } from "./timetableFixtures";

// Page tests render whole pages; on a busy machine the first one also pays for loading them.
vi.setConfig({ testTimeout: 20_000 });

const stored = [
  entry({
    id: "m1",
    position: 0,
    weekday: "MONDAY",
    periodNumber: 1,
    startTime: "08:00",
    endTime: "08:45",
    subject: "Mathe",
  }),
  entry({
    id: "p2",
    position: 1,
    weekday: "MONDAY",
    periodNumber: 2,
    startTime: "08:50",
    endTime: "09:35",
    subject: EMPTY_ROW_MARKER,
  }),
];

beforeEach(() => {
  vi.spyOn(coreApi, "getTimetableSuggestions").mockResolvedValue({
    subjects: ["Mathe", " Deutsch", "Mathe", ""],
    rooms: [],
    teachers: [],
  });
});
afterEach(() => {
  cleanup();
  signIn(null, null);
});

const openEditor = () =>
  renderRoute("/profile/:personId/timetable/edit", <ProfileTimetableEditorPage />, "/profile/user-mia/timetable/edit");

describe("profile timetable editor", () => {
  it("without the right and without an admin session: the red message and a grid that cannot be edited", async () => {
    signIn(null, null, { "user-mia": [] });
    vi.spyOn(coreApi, "getUserTimetable").mockResolvedValue(effective(stored));
    openEditor();
    expect(await screen.findByText("Du darfst diesen Stundenplan nicht bearbeiten.")).toBeTruthy();
    await screen.findByTestId("timetable-cell-MONDAY-0");
    expect(screen.getByTestId("timetable-cell-MONDAY-0").tagName).toBe("DIV");
    expect(screen.getByRole("button", { name: /Speichern/ })).toHaveProperty("disabled", true);
  });

  it("a parent session holding admin.timetables may edit; no version reads 'Kein bearbeitbarer Stundenplan.'", async () => {
    signIn("user-anna", "PARENT", { "user-mia": [], "user-anna": ["admin.timetables"] });
    vi.spyOn(coreApi, "getUserTimetable").mockResolvedValue(effective([], { version: null }));
    openEditor();
    expect(await screen.findByText("Kein bearbeitbarer Stundenplan.")).toBeTruthy();
    expect(screen.queryByText("Du darfst diesen Stundenplan nicht bearbeiten.")).toBeNull();
  });

  it("fills a cell from the suggestions, saves into the version and returns to the timetable page", async () => {
    signIn(null, null, { "user-mia": ["timetable.edit"] });
    const getUser = vi.spyOn(coreApi, "getUserTimetable").mockResolvedValue(effective(stored));
    const created: unknown[] = [];
    vi.spyOn(coreApi, "deleteTimetableEntry").mockImplementation(async (id) => entry({ id, position: 0 }));
    vi.spyOn(coreApi, "updateTimetableEntry").mockImplementation(async (id) => entry({ id, position: 0 }));
    vi.spyOn(coreApi, "createTimetableEntry").mockImplementation(async (_v, input) => {
      created.push(input);
      return entry({ position: 0 });
    });
    const { router } = openEditor();
    fireEvent.click(await screen.findByTestId("timetable-cell-TUESDAY-1"));
    const dialog = screen.getByTestId("timetable-cell-dialog");
    expect(within(dialog).getByRole("heading").textContent).toBe("Dienstag, 08:50-09:35");
    expect(within(dialog).queryByTestId("timetable-cell-clear")).toBeNull();
    expect(within(dialog).queryByTestId("timetable-cell-room-picker")).toBeNull();
    expect(within(dialog).getByTestId("timetable-cell-save")).toHaveProperty("disabled", true);
    fireEvent.click(within(dialog).getByTestId("timetable-cell-subject-picker"));
    const options = screen.getAllByTestId("timetable-cell-suggestion-option");
    expect(options.map((o) => o.dataset.value)).toEqual(["Deutsch", "Mathe"]);
    fireEvent.click(options[0]!);
    expect(screen.queryByTestId("timetable-cell-suggestion-picker")).toBeNull();
    expect((within(dialog).getByTestId("timetable-cell-subject-input") as HTMLInputElement).value).toBe("Deutsch");
    fireEvent.click(within(dialog).getByTestId("timetable-cell-save"));
    expect(screen.getByTestId("timetable-cell-label-TUESDAY-1").textContent).toBe("Deutsch");

    fireEvent.click(screen.getByRole("button", { name: /Speichern/ }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/profile/user-mia/timetable"));
    expect(getUser).toHaveBeenCalledWith("user-mia", expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/), undefined);
    expect(coreApi.deleteTimetableEntry).toHaveBeenCalledWith("p2", null);
    expect(created).toEqual([
      expect.objectContaining({ weekday: "TUESDAY", subject: "Deutsch", position: 1, startTime: "08:50" }),
    ]);
    expect(router.state.historyAction).toBe("REPLACE");
  });

  it("without a session, the save asks the person to sign in first and then sends the new token", async () => {
    signIn(null, null, { "user-mia": ["timetable.edit"] });
    vi.spyOn(coreApi, "getUserTimetable").mockResolvedValue(effective(stored));
    const update = vi
      .spyOn(coreApi, "updateTimetableEntry")
      .mockImplementation(async (id) => entry({ id, position: 0 }));
    vi.spyOn(coreApi, "deleteTimetableEntry").mockImplementation(async (id) => entry({ id, position: 0 }));
    vi.spyOn(coreApi, "createTimetableEntry").mockImplementation(async () => entry({ position: 0 }));
    const asked: (string | undefined)[] = [];
    let answer = false;
    const auth = {
      available: true,
      requestAuth: async (options?: { targetUserId?: string }) => {
        asked.push(options?.targetUserId);
        if (answer) useKioskSessionStore.getState().setSession("token-mia", "user-mia", "SELF");
        return answer;
      },
      requestParentAuth: async () => false,
      logoutParentAuth: () => undefined,
    };
    const { router } = renderRoute(
      "/profile/:personId/timetable/edit",
      <ParentAuthContext.Provider value={auth}>
        <ProfileTimetableEditorPage />
      </ParentAuthContext.Provider>,
      "/profile/user-mia/timetable/edit",
    );
    await screen.findByTestId("timetable-cell-label-MONDAY-0");
    fireEvent.click(screen.getByRole("button", { name: /Speichern/ }));
    await waitFor(() => expect(asked).toEqual(["user-mia"]));
    expect(update).not.toHaveBeenCalled();
    answer = true;
    fireEvent.click(screen.getByRole("button", { name: /Speichern/ }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/profile/user-mia/timetable"));
    expect(update).toHaveBeenCalledWith("m1", expect.objectContaining({ subject: "Mathe" }), "token-mia");
  });

  it("a failed save keeps the draft and shows the core's message", async () => {
    signIn(null, null, { "user-mia": ["timetable.edit"] });
    vi.spyOn(coreApi, "getUserTimetable").mockResolvedValue(effective(stored));
    vi.spyOn(coreApi, "deleteTimetableEntry").mockRejectedValue(
      new PelloraApiError("Der Eintrag ist gesperrt.", 409, "CONFLICT", null),
    );
    openEditor();
    await screen.findByTestId("timetable-cell-MONDAY-0");
    fireEvent.click(screen.getByTestId("timetable-row-delete-0"));
    fireEvent.click(screen.getByRole("button", { name: /Speichern/ }));
    expect(await screen.findByText("Der Eintrag ist gesperrt.")).toBeTruthy();
    expect(screen.getAllByRole("rowheader")).toHaveLength(1);
  });
});

describe("profile timetable page", () => {
  it("a holiday: the status line, a muted grid, and the edit link for a person with the right", async () => {
    signIn(null, null, { "user-mia": ["timetable.edit"] });
    vi.spyOn(coreApi, "getUserTimetable").mockResolvedValue(
      effective(stored, { active: false, inactiveReason: "HOLIDAY" }),
    );
    renderRoute(
      "/profile/:personId/timetable",
      <ProfileTimetablePage now={new Date("2024-10-12T10:00:00")} />,
      "/profile/user-mia/timetable",
    );
    expect((await screen.findByTestId("profile-timetable-inactive")).textContent).toBe("In den Ferien");
    expect(screen.getByTestId("timetable-grid").dataset.muted).toBe("true");
    expect(screen.getByRole("link", { name: "Bearbeiten" }).getAttribute("href")).toBe(
      "/profile/user-mia/timetable/edit",
    );
    expect(screen.getByRole("columnheader", { name: "Montag" }).dataset.highlighted).toBe("true");
    expect(screen.queryByRole("columnheader", { name: "Samstag" })).toBeNull();
  });

  it("a failed load leaves the header only and no edit link without rights", async () => {
    signIn(null, null, { "user-mia": [] });
    vi.spyOn(coreApi, "getUserTimetable").mockRejectedValue(new Error("kaputt"));
    renderRoute("/profile/:personId/timetable", <ProfileTimetablePage />, "/profile/user-mia/timetable");
    await waitFor(() => expect(coreApi.getUserTimetable).toHaveBeenCalled());
    expect(screen.queryAllByRole("rowheader")).toEqual([]);
    expect(screen.queryByRole("link", { name: "Bearbeiten" })).toBeNull();
    expect(screen.getByTestId("timetable-grid").dataset.muted).toBe("false");
  });
});
