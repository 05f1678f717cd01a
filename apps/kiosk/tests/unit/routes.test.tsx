import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { appRoutes, GUARDED_ROUTES, OPEN_ROUTES, PAGES } from "../../src/app/routes";
import * as runtime from "../../src/app/runtimeConfig";
import { useKioskSessionStore } from "../../src/features/auth/kioskSession";

let reports: string[];

beforeEach(() => {
  reports = [];
  vi.spyOn(runtime.coreApi, "setKioskRoute").mockImplementation(async (route: string) => {
    reports.push(route);
  });
  vi.spyOn(runtime.coreApi, "familyDashboard").mockResolvedValue({ widgets: [] });
  useKioskSessionStore.getState().setParentSession("tok", "u1");
});
afterEach(() => {
  cleanup();
  useKioskSessionStore.getState().setParentSession(null, null);
});

function show(path: string) {
  const router = createMemoryRouter(appRoutes, { initialEntries: [path] });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

const pageShown = () => document.querySelector("[data-page]")?.getAttribute("data-page");

describe("route table", () => {
  it.each([
    ["/", "family-home"],
    ["/profile/u1", "profile"],
    ["/profile/u1/timetable", "profile-timetable"],
    ["/profile/u1/timetable/edit", "profile-timetable-edit"],
    ["/calendar", "calendar"],
    ["/parents", "parents"],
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
    expect(pageShown()).toBe(page);
  });

  it("every page not built yet has a German title and the placeholder note", () => {
    for (const [path, page, title] of [...OPEN_ROUTES, ...GUARDED_ROUTES]) {
      if (PAGES[page]) continue;
      const concrete = path.replace(/:[A-Za-z]+/g, "x");
      show(concrete);
      expect(screen.getByRole("heading").textContent).toBe(title);
      expect(screen.getByText("Platzhalter: Diese Seite ist noch nicht fertig.")).toBeTruthy();
      cleanup();
    }
  }, 20_000);

  it.each([
    ["/parent", "/parents"],
    ["/parent/abc", "/parents"],
    ["/parent/calendars/c1/other", "/parents"],
    ["/parents/abc", "/"],
    ["/nowhere", "/"],
    ["/profile", "/"],
  ])("%s is replaced by %s", async (from, to) => {
    const router = show(from);
    await vi.waitFor(() => expect(pageShown()).toBeTruthy());
    expect(router.state.location.pathname).toBe(to);
    expect(router.state.historyAction).toBe("REPLACE");
  });

  it("guarded pages need a parent session", () => {
    useKioskSessionStore.getState().setSession("tok", "u1", "SELF");
    show("/parents/tasks");
    expect(pageShown()).toBe("parent-guard");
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
    expect(pageShown()).toBe("family-home");
  });
});
