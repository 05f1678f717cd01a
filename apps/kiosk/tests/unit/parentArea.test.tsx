import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import * as runtime from "../../src/api/core";
import { appRoutes } from "../../src/app/routes";
import { useKioskSessionStore } from "../../src/features/auth/kioskSession";
import { usePermissionStore } from "../../src/features/auth/permissions";
import { userRecord } from "./fixtures";

vi.mock("../../src/features/live/pageEventSocket", () => ({ acquirePageEventSocket: () => () => undefined }));

function withPermissions(permissions: string[]) {
  vi.spyOn(runtime.coreApi, "personalDashboard").mockResolvedValue({
    user: {
      ...userRecord,
      permissions,
      theme: "SYSTEM",
      avatar: null,
      color: null,
      backgroundColor: null,
      pinConfigured: true,
    },
  } as Awaited<ReturnType<typeof runtime.coreApi.personalDashboard>>);
}

beforeEach(() => {
  vi.spyOn(runtime.coreApi, "setKioskRoute").mockResolvedValue(undefined);
  vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue([
    { id: "u1", displayName: "Anna", role: "PARENT", avatar: null, color: null, active: true, starTotal: 0 },
  ]);
  vi.spyOn(runtime.coreApi, "listUsers").mockResolvedValue([]);
  usePermissionStore.getState().clearPermissions();
  useKioskSessionStore.getState().setSession(null, null, null);
});
afterEach(cleanup);

function show(path: string) {
  const router = createMemoryRouter(appRoutes, { initialEntries: [path] });
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

describe("parent-area guard", () => {
  it("without a session: access denied with a login link back to the page", async () => {
    show("/parents/tasks?x=1#a");
    await screen.findByTestId("parent-access-denied");
    expect(screen.getByText("Diese Ansicht ist nur für berechtigte Elternteile zugänglich.")).toBeTruthy();
    expect(screen.getByTestId("parent-access-denied-login-link").getAttribute("href")).toBe(
      "/parents?redirect=%2Fparents%2Ftasks%3Fx%3D1%23a",
    );
  });

  it.each<[string[], string, boolean]>([
    [["admin.runtimeRestart"], "/parent/settings/system/sync", true],
    [["admin.task"], "/parents/tasks/new", true],
    [["admin.task"], "/parents/routines", false],
    [["task.create"], "/parents/tasks", false],
    [["admin"], "/parent/profiles/u1/access", true],
  ])("a parent holding %j on %s: page shown %s", async (permissions, path, shown) => {
    withPermissions(permissions);
    useKioskSessionStore.getState().setSession("tok", "u1", "PARENT");
    show(path);
    // The guard lets the page in: the page's frame (its code may still be loading).
    if (shown) {
      await waitFor(() => expect(document.querySelector("[data-page]")).not.toBeNull());
      expect(screen.queryByTestId("parent-access-denied-login-link")).toBeNull();
    } else expect(await screen.findByTestId("parent-access-denied-login-link")).toBeTruthy();
  });

  it("shows a loading line while the parent's permissions load", async () => {
    vi.spyOn(runtime.coreApi, "personalDashboard").mockReturnValue(new Promise(() => undefined));
    useKioskSessionStore.getState().setSession("tok", "u1", "PARENT");
    show("/parents/tasks");
    expect(await screen.findByText("Berechtigungen werden geladen …")).toBeTruthy();
  });
});

describe("start page of the parent area", () => {
  it("a child's own session sees access denied without the login link", async () => {
    useKioskSessionStore.getState().setSession("tok", "u2", "SELF");
    show("/parents");
    await screen.findByTestId("parent-access-denied");
    expect(screen.queryByTestId("parent-access-denied-login-link")).toBeNull();
  });

  it.each<[string[], string[]]>([
    [
      ["admin"],
      [
        "admin-tile-tasks",
        "admin-tile-routines",
        "admin-tile-calendars",
        "admin-tile-timetables",
        "admin-tile-people",
        "admin-tile-integrations",
        "admin-tile-system",
        "admin-tile-hardware",
        "admin-tile-logs",
        "admin-tile-audit",
      ],
    ],
    [
      ["admin.audit", "admin.hardware"],
      ["admin-tile-hardware", "admin-tile-audit"],
    ],
    [["task.create"], []],
  ])("a parent holding %j sees the tiles %j", async (permissions, tiles) => {
    withPermissions(permissions);
    useKioskSessionStore.getState().setSession("tok", "u1", "PARENT");
    show("/parents");
    await screen.findByTestId("parent-logout-button");
    await waitFor(() => expect(usePermissionStore.getState().userPermissions.u1).toBeDefined());
    const shown = screen
      .queryAllByRole("link")
      .map((a) => a.dataset.testid)
      .filter((id) => id?.startsWith("admin-tile-"));
    expect(shown).toEqual(tiles);
  });

  it("a sign-in follows a safe redirect, replacing the entry", async () => {
    withPermissions(["admin"]);
    vi.spyOn(runtime.coreApi, "loginAccount").mockResolvedValue({
      authenticated: true,
      sessionToken: "tok",
      scope: "PARENT",
      role: "PARENT",
      userId: "u1",
    });
    const router = show("/parents?redirect=%2Fparent%2Fsettings%2Fhardware");
    await screen.findByTestId("auth-account-tile-u1");
    for (const key of ["1", "2", "3", "4"]) fireEvent.click(screen.getByTestId(`parent-pin-key-${key}`));
    fireEvent.click(screen.getByTestId("parent-unlock-button"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/parent/settings/hardware"));
    expect(router.state.historyAction).toBe("REPLACE");
  });

  it("Verlassen ends the session, tells the core and goes home", async () => {
    withPermissions(["admin"]);
    const logout = vi.spyOn(runtime.coreApi, "logoutParent").mockResolvedValue(undefined);
    useKioskSessionStore.getState().setSession("tok", "u1", "PARENT");
    const router = show("/parents");
    fireEvent.click(await screen.findByTestId("parent-logout-button"));
    expect(useKioskSessionStore.getState().sessionToken).toBeNull();
    expect(logout).toHaveBeenCalledWith("tok");
    await waitFor(() => expect(router.state.location.pathname).toBe("/"));
  });
});
