import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import * as runtime from "../../src/api/core";
import { appRoutes } from "../../src/app/routes";
import { useKioskSessionStore } from "../../src/features/auth/kioskSession";
import { usePermissionStore } from "../../src/features/auth/permissions";
import { emptyFamilyDashboard, userRecord } from "./fixtures";

// The frame's live-event bridge opens no socket in these tests.
vi.mock("../../src/features/live/pageEventSocket", () => ({ acquirePageEventSocket: () => () => undefined }));

let reports: string[];

beforeEach(() => {
  reports = [];
  vi.spyOn(runtime.coreApi, "setKioskRoute").mockImplementation(async (route: string) => {
    reports.push(route);
  });
  vi.spyOn(runtime.coreApi, "personalDashboard").mockResolvedValue({
    user: { ...userRecord, theme: "SYSTEM", avatar: null, color: null, backgroundColor: null, pinConfigured: false },
  } as Awaited<ReturnType<typeof runtime.coreApi.personalDashboard>>);
  vi.spyOn(runtime.coreApi, "listProfiles").mockResolvedValue([]);
  usePermissionStore.getState().clearPermissions();
  vi.spyOn(runtime.coreApi, "familyDashboard").mockResolvedValue(emptyFamilyDashboard);
  vi.spyOn(runtime.coreApi, "setupStatus").mockResolvedValue({
    hasFamily: true,
    family: { id: "f1", name: "Familie", timezone: "Europe/Berlin", locale: "de-DE" },
  });
  vi.spyOn(runtime.coreApi, "health").mockRejectedValue(new Error("PELLORA_API_503"));
  useKioskSessionStore.getState().setParentSession("tok", "u1");
});
afterEach(() => {
  cleanup();
  useKioskSessionStore.getState().setParentSession(null, null);
});

function show(path: string) {
  const router = createMemoryRouter(appRoutes, { initialEntries: [path] });
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

/** The key of the page shown, once the guard has let it through. */
const pageShown = async () => {
  await waitFor(() => expect(document.querySelector("[data-page]")).not.toBeNull());
  return document.querySelector("[data-page]")!.getAttribute("data-page");
};

describe("route table", () => {
  it.each([
    ["/", "family-home"],
    ["/profile/u1", "profile"],
    ["/profile/u1/timetable", "profile-timetable"],
    ["/profile/u1/timetable/edit", "profile-timetable-edit"],
    ["/calendar", "calendar"],
    ["/parents/audit", "audit-log"],
    ["/parent/calendars/new", "calendar-editor-new"],
    ["/parent/calendars/c1", "calendar-editor"],
    ["/parent/calendars/c1/edit", "calendar-editor"],
    ["/parent/calendars/c1/settings", "calendar-editor"],
    ["/parent/calendars/c1/view", "calendar-view"],
    ["/parent/timetables/new", "timetable-editor-create-draft"],
    ["/parent/timetables/import", "timetable-import"],
    ["/parent/timetables/import/edit", "timetable-editor-import-draft"],
    ["/parent/timetables/t1", "timetable-editor-edit"],
    ["/parents/integrations/webuntis/new", "integration-form-new"],
    ["/parents/integrations/webuntis/i1/edit", "integration-form"],
    ["/parent/profiles/u1/access", "person-access"],
    ["/parent/settings/system", "system"],
    ["/parent/settings/backup", "system"],
    ["/parent/settings/system/sync", "sync-jobs"],
    ["/PARENTS/Tasks", "tasks"],
    ["/calendar/", "calendar"],
    ["/parents/tasks/new/", "task-editor-new"],
  ])("%s shows %s", async (path, page) => {
    show(path);
    expect(await pageShown()).toBe(page);
  });

  it.each([
    ["/parent", "/parents", "Elternmodus"],
    ["/parent/abc", "/parents", "Elternmodus"],
    ["/parent/calendars/c1/other", "/parents", "Elternmodus"],
    ["/parents/abc", "/", "Familienstartseite"],
    ["/nowhere", "/", "Familienstartseite"],
    ["/profile", "/", "Familienstartseite"],
  ])("%s is replaced by %s", async (from, to, heading) => {
    const router = show(from);
    if (to === "/") expect(await pageShown()).toBe("family-home");
    else await screen.findByRole("heading", { level: 1, name: heading });
    expect(router.state.location.pathname).toBe(to);
    expect(router.state.historyAction).toBe("REPLACE");
  });

  it("guarded pages need a parent session", async () => {
    useKioskSessionStore.getState().setSession("tok", "u1", "SELF");
    show("/parents/tasks");
    expect(await screen.findByTestId("parent-access-denied")).toBeTruthy();
  });
});

describe("route reports", () => {
  it("reports the first route and each change of path or query, not of the fragment", async () => {
    const router = show("/parents/tasks?x=1");
    expect(reports).toEqual(["/parents/tasks?x=1"]);
    await act(() => router.navigate("/parents/tasks?x=2"));
    await act(() => router.navigate("/parents/tasks?x=2#top"));
    await act(() => router.navigate("/calendar#a"));
    expect(reports).toEqual(["/parents/tasks?x=1", "/parents/tasks?x=2", "/calendar"]);
  });

  it("drops a failed report silently", async () => {
    vi.spyOn(runtime.coreApi, "setKioskRoute").mockRejectedValue(new Error("down"));
    show("/");
    expect(await pageShown()).toBe("family-home");
  });
});
