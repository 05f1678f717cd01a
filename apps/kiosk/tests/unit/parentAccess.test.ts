import { describe, expect, it } from "vitest";

import { hasAdminAreaAccess } from "../../src/features/auth/adminAccess";
import { parentSessionFits, sessionFits, type SessionView } from "../../src/features/auth/sessionFit";
import { PARENT_ADMIN_TILES } from "../../src/features/parents/adminTiles";
import { parentLoginHref, permissionsForPath, safeParentRedirect } from "../../src/features/parents/parentAccess";

const session = (scope: "PARENT" | "SELF" | null, userId: string | null = "a"): SessionView => ({
  sessionToken: scope ? "tok" : null,
  sessionUserId: scope ? userId : null,
  sessionScope: scope,
});

describe("which session serves a request", () => {
  it.each<[string, SessionView, string | undefined, boolean, boolean]>([
    ["no session, no target", session(null), undefined, false, false],
    ["parent, target B", session("PARENT"), "b", true, true],
    ["own session, target A", session("SELF", "a"), "a", true, false],
    ["own session of B, target A", session("SELF", "b"), "a", false, false],
    ["own session, no target", session("SELF", "a"), undefined, true, false],
  ])("%s: requestAuth %s / requestParentAuth %s", (_name, view, target, auth, parent) => {
    expect(sessionFits(view, target)).toBe(auth);
    expect(parentSessionFits(view)).toBe(parent);
  });
});

describe("guarded routes", () => {
  it.each([
    ["/parents/tasks", ["admin.task", "admin"]],
    ["/parents/tasks/new", ["admin.task", "admin"]],
    ["/parents/tasksx", ["admin"]],
    ["/parent/settings/system/sync", ["admin", "admin.runtimeShutdown", "admin.runtimeRestart"]],
    ["/parent/profiles/u1/access", ["admin", "admin.users.manage", "admin.users.delete"]],
    ["/parent/settings/logs", ["admin.systemLogs", "admin"]],
    ["/parent/unknown", ["admin"]],
  ])("%s needs one of %j", (path, permissions) => {
    expect(permissionsForPath(path)).toEqual(permissions);
  });

  it.each([
    ["/profile/x", "/profile/x"],
    ["/parent/settings/hardware", "/parent/settings/hardware"],
    ["/", "/"],
    ["/parents/tasks?x=1", "/parents/tasks?x=1"],
    ["/parents", null],
    ["/parents?x=1", null],
    ["//evil.example/x", null],
    ["https://evil.example/", null],
    ["/calendar", null],
    ["", null],
    [null, null],
  ])("redirect %j -> %j", (value, expected) => {
    expect(safeParentRedirect(value)).toBe(expected);
  });

  it("the login link carries path, query and fragment as one value", () => {
    expect(parentLoginHref("/parents/tasks?a=1&b=2#top")).toBe(
      "/parents?redirect=%2Fparents%2Ftasks%3Fa%3D1%26b%3D2%23top",
    );
  });

  it("every tile opens a route that its own permissions pass", () => {
    for (const tile of PARENT_ADMIN_TILES) {
      expect(permissionsForPath(tile.to).some((p) => tile.permissions.includes(p))).toBe(true);
    }
    expect(PARENT_ADMIN_TILES).toHaveLength(10);
  });
});

describe("the badge's admin button", () => {
  it.each<[string, "PARENT" | "CHILD", string[], boolean]>([
    ["admin", "PARENT", ["admin"], true],
    ["admin.audit", "PARENT", ["admin.audit"], true],
    ["task.create only", "PARENT", ["task.create"], true],
    ["profile.pin.change", "PARENT", ["profile.pin.change"], true],
    ["task.verify only", "PARENT", ["task.verify"], false],
    ["a child with admin", "CHILD", ["admin"], false],
  ])("%s -> %s", (_name, role, permissions, shown) => {
    expect(hasAdminAreaAccess({ role, permissions: permissions as never })).toBe(shown);
  });
});
