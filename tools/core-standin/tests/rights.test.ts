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

describe("creating a person", () => {
  const person = (role: "PARENT" | "CHILD", permissions: string[]) => ({
    displayName: `Neu ${role} ${permissions.length}`,
    role,
    permissions,
    pin: "4321",
  });

  it("gives no right beyond the role's defaults or the creator's own, unless by an administrator", async () => {
    // Ben manages persons and holds some of a parent's default rights, but not `admin`.
    const ben = await benWith(["admin.users.manage", "task.verify", "profile.manage"]);
    const cases: [string, ReturnType<typeof person>, number][] = [
      ["a parent who may shut the kiosk down", person("PARENT", ["admin.runtimeShutdown"]), 403],
      ["a parent who may delete persons", person("PARENT", ["admin.users.delete", "task.verify"]), 403],
      ["a parent with a default right Ben lacks", person("PARENT", ["admin.calendar"]), 403],
      ["a child with a parent's right", person("CHILD", ["task.verify"]), 403],
      ["a child with a default right Ben lacks", person("CHILD", ["task.complete"]), 403],
      ["a parent with default rights Ben holds", person("PARENT", ["task.verify", "profile.manage"]), 200],
      ["a child without rights", person("CHILD", []), 200],
    ];
    for (const [what, body, status] of cases) {
      const answer = await call(core, "POST", "/users", { token: ben, body });
      assert.equal(answer.status, status, what);
    }
    const made = core.state.data.members.filter((m) => m.user.displayName.startsWith("Neu"));
    assert.deepEqual(
      made.map((m) => m.user.permissions),
      [["task.verify", "profile.manage"], []],
    );
    const anna = await signIn(core, "user-anna", "1234");
    const admin = await call(core, "POST", "/users", {
      token: anna,
      body: { ...person("PARENT", ["admin.runtimeShutdown", "admin.users.delete"]), displayName: "Oma" },
    });
    assert.equal(admin.status, 200);
  });
});

describe("sessions after a change of PIN or rights", () => {
  const callers: [string, (token: string) => Promise<number>][] = [
    ["reads the persons", async (token) => (await call(core, "GET", "/users", { token })).status],
    ["reads the session", async (token) => (await call(core, "GET", "/session", { token })).status],
  ];
  const changes: [string, string, string, (anna: string) => Promise<number>][] = [
    [
      "Tom's PIN changed on the PIN route",
      "user-tom",
      "2468",
      async (anna) => (await call(core, "PATCH", "/users/user-tom/pin", { token: anna, body: { pin: "1357" } })).status,
    ],
    [
      "Tom's PIN changed on the person route",
      "user-tom",
      "2468",
      async (anna) => (await call(core, "PATCH", "/users/user-tom", { token: anna, body: { pin: "1357" } })).status,
    ],
    [
      "Ben's rights all taken",
      "user-ben",
      "5678",
      async (anna) => (await call(core, "PATCH", "/users/user-ben", { token: anna, body: { permissions: [] } })).status,
    ],
  ];
  for (const [what, userId, pin, change] of changes) {
    it(`${what}: that person's old sessions end, the changer's stays`, async () => {
      const old = await signIn(core, userId, pin);
      const anna = await signIn(core, "user-anna", "1234");
      assert.equal(await change(anna), 200);
      for (const [name, request] of callers) assert.equal(await request(old), 401, `the old session ${name}`);
      assert.equal((await call(core, "GET", "/users", { token: anna })).status, 200);
    });
  }

  it("a person changing their own PIN keeps the session that did it, and only that one", async () => {
    const other = await signIn(core, "user-tom", "2468");
    const tom = await signIn(core, "user-tom", "2468");
    assert.equal((await call(core, "PATCH", "/users/user-tom/pin", { token: tom, body: { pin: "1357" } })).status, 200);
    assert.equal((await call(core, "GET", "/session", { token: tom })).status, 200);
    assert.equal((await call(core, "GET", "/session", { token: other })).status, 401);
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
