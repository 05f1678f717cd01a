// Rights as a core keeps them: another person's PIN and anyone's rights only by an administrator,
// calendar administration only with `admin.calendar`.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";

import type { PermissionName } from "@pellora/contracts";

import { demoFamily } from "../src/seed";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
before(async () => {
  core = await startTestStandin();
});
after(() => core.close());
beforeEach(() => {
  core.state.data = demoFamily();
  core.state.sessions.expireAll();
});

/** Ben, with exactly `rights`, signed in to the parent area. */
async function benWith(rights: PermissionName[]): Promise<string> {
  core.state.data.members.find((m) => m.user.id === "user-ben")!.user.permissions = rights;
  return signIn(core, "user-ben", "5678");
}

describe("PINs and rights", () => {
  it("a parent with only the PIN right changes his own PIN, never another's", async () => {
    const ben = await benWith(["profile.pin.change"]);
    const cases: [string, string, string, number][] = [
      ["Anna's PIN on the PIN route", "PATCH", "/users/user-anna/pin", 403],
      ["Anna's PIN on the person route", "PATCH", "/users/user-anna", 403],
      ["a child's PIN on the PIN route", "PATCH", "/users/user-mia/pin", 403],
      ["his own PIN", "PATCH", "/users/user-ben/pin", 200],
    ];
    for (const [what, method, path, status] of cases) {
      const answer = await call(core, method, path, { token: ben, body: { pin: "9999" } });
      assert.equal(answer.status, status, what);
    }
    const anna = core.state.data.members.find((m) => m.user.id === "user-anna")!;
    assert.equal(anna.pin, "1234");
    await signIn(core, "user-anna", "1234");
  });

  it("managing persons without admin changes their data, not anyone's rights", async () => {
    const ben = await benWith(["admin.users.manage"]);
    const mia = core.state.data.members.find((m) => m.user.id === "user-mia")!.user;
    const everything = ["admin.users.manage", "admin.calendar", "admin.backup", "task.verify"];
    const cases: [string, string, Record<string, unknown>, number][] = [
      ["more rights for himself", "user-ben", { permissions: everything }, 403],
      ["more rights for a child", "user-mia", { permissions: [...mia.permissions, "admin.calendar"] }, 403],
      [
        "a child's name, rights as they were (reordered)",
        "user-mia",
        { displayName: "Mia Marie", permissions: [...mia.permissions].reverse() },
        200,
      ],
      ["a child's PIN", "user-mia", { pin: "1111" }, 403],
    ];
    for (const [what, id, body, status] of cases) {
      assert.equal((await call(core, "PATCH", `/users/${id}`, { token: ben, body })).status, status, what);
    }
    assert.deepEqual(core.state.data.members.find((m) => m.user.id === "user-ben")!.user.permissions, [
      "admin.users.manage",
    ]);
  });

  it("an administrator still changes another person's PIN and rights", async () => {
    const anna = await signIn(core, "user-anna", "1234");
    assert.equal(
      (await call(core, "PATCH", "/users/user-ben/pin", { token: anna, body: { pin: "8642" } })).status,
      200,
    );
    const rights = { permissions: ["profile.manage", "admin.calendar"] };
    assert.equal((await call(core, "PATCH", "/users/user-ben", { token: anna, body: rights })).status, 200);
    await signIn(core, "user-ben", "8642");
  });
});

describe("the last administrator", () => {
  it("is the last parent with admin, whatever rights a child holds", async () => {
    core.state.data.members.find((m) => m.user.id === "user-mia")!.user.permissions.push("admin");
    const anna = await signIn(core, "user-anna", "1234");
    const cases: [string, string, string, unknown][] = [
      ["Anna gives up admin", "PATCH", "/users/user-anna", { permissions: ["profile.manage"] }],
      ["Anna deletes herself", "DELETE", "/users/user-anna", undefined],
    ];
    for (const [what, method, path, body] of cases) {
      const answer = await call(core, method, path, { token: anna, body });
      assert.equal(answer.status, 409, what);
    }
    assert.ok(core.state.data.members.some((m) => m.user.id === "user-anna"));
  });
});

describe("calendar administration", () => {
  const changes: [string, string, string, unknown][] = [
    ["unlock the school calendar", "PATCH", "/calendars/cal-school", { readOnly: false }],
    ["rewrite the access", "PUT", "/calendars/cal-family/access", []],
    ["create a calendar", "POST", "/calendars", { name: "Neu", color: "#2563EB" }],
    ["delete the family calendar", "DELETE", "/calendars/cal-family", undefined],
  ];

  it("needs admin.calendar: 403 without it, and nothing changes", async () => {
    const ben = await benWith(["profile.manage", "task.create", "task.verify"]);
    const before = JSON.stringify(core.state.data.calendars);
    const events = core.state.data.events.length;
    for (const [what, method, path, body] of changes) {
      const answer = await call(core, method, path, { token: ben, body });
      assert.equal(answer.status, 403, what);
      assert.match(answer.body.error!.message, /admin\.calendar/);
    }
    assert.equal(JSON.stringify(core.state.data.calendars), before);
    assert.equal(core.state.data.events.length, events);
  });

  it("a parent with admin.calendar may", async () => {
    const ben = await benWith(["admin.calendar"]);
    for (const [what, method, path, body] of changes) {
      const answer = await call(core, method, path, { token: ben, body });
      assert.equal(answer.status, 200, what);
    }
    assert.ok(!core.state.data.calendars.some((c) => c.id === "cal-family"));
  });
});
