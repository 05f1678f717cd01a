import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";

import { NAME_CHARACTERS_MESSAGE, User } from "@pellora/contracts";

import { demoFamily } from "../src/seed";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
let published: string[] = [];

before(async () => {
  core = await startTestStandin();
  const publish = core.state.uiEvents.publish.bind(core.state.uiEvents);
  core.state.uiEvents.publish = (name, payload, actor) => {
    published.push(name);
    return publish(name, payload, actor);
  };
});
after(() => core.close());
beforeEach(() => {
  core.state.data = demoFamily();
  core.state.sessions.expireAll();
  published = [];
});

const anna = () => signIn(core, "user-anna", "1234");
const person = (id: string) => core.state.data.members.find((m) => m.user.id === id);

describe("persons", () => {
  it("a parent creates a child with a PIN and a right, and the child signs in with that PIN", async () => {
    const res = await call(core, "POST", "/users", {
      token: await anna(),
      body: { displayName: " Lena ", role: "CHILD", pin: "4321", permissions: ["task.complete", "calendar.create"] },
    });
    assert.equal(res.status, 200, JSON.stringify(res.body));
    const user = User.parse(res.body.data);
    assert.deepEqual(
      [user.displayName, user.role, user.pinConfigured, user.permissions],
      ["Lena", "CHILD", true, ["task.complete", "calendar.create"]],
    );
    assert.deepEqual(published, ["user.created"]);
    const wrong = await call(core, "POST", "/auth/session/pin", { body: { userId: user.id, pin: "0000" } });
    assert.equal((wrong.body.data as { authenticated: boolean } | undefined)?.authenticated ?? false, false);
    await signIn(core, user.id, "4321");
  });

  it("refuses bad new persons and those who may not make them", async () => {
    const ben = await signIn(core, "user-ben", "5678");
    const mia = await signIn(core, "user-mia");
    const token = await anna();
    const cases: [string, string, Record<string, unknown>, number, string][] = [
      ["a child's session", mia, { displayName: "X", role: "CHILD" }, 403, "FORBIDDEN"],
      ["a parent without the right", ben, { displayName: "X", role: "CHILD" }, 403, "FORBIDDEN"],
      ["a taken name in other letters", token, { displayName: " mIA ", role: "CHILD" }, 409, "CONFLICT"],
      ["a parent without a PIN", token, { displayName: "Oma", role: "PARENT" }, 400, "VALIDATION_ERROR"],
      ["a PIN of three digits", token, { displayName: "X", role: "CHILD", pin: "123" }, 400, "VALIDATION_ERROR"],
      ["an unknown right", token, { displayName: "X", role: "CHILD", permissions: ["fly"] }, 400, "VALIDATION_ERROR"],
    ];
    for (const [name, session, body, status, code] of cases) {
      const res = await call(core, "POST", "/users", { token: session, body });
      assert.equal(res.status, status, name);
      assert.equal(res.body.error?.code, code, name);
    }
    assert.equal(core.state.data.members.length, 4);
    assert.deepEqual(published, []);
  });

  it("compares names as they look: composed the same way, in any letter case", async () => {
    const token = await anna();
    const create = (displayName: string) =>
      call(core, "POST", "/users", { token, body: { displayName, role: "CHILD" } });
    assert.equal((await create("Zo\u00eb")).status, 200);
    const cases: [string, () => Promise<{ status: number; body: { error?: { message: string } } }>, number, string][] =
      [
        ["a new person with a combining diaeresis", () => create("Zoe\u0308"), 409, "Name muss eindeutig sein"],
        [
          "a renamed person in capitals with a combining diaeresis",
          () => call(core, "PATCH", "/users/user-tom", { token, body: { displayName: " ZOE\u0308 " } }),
          409,
          "Name muss eindeutig sein",
        ],
        ["a name of blank braille cells", () => create("\u2800\u2800\u2800"), 400, NAME_CHARACTERS_MESSAGE],
        ["a name with a tag character", () => create("Lena\u{e0041}"), 400, NAME_CHARACTERS_MESSAGE],
        ["a name with a lone surrogate", () => create("Lena\ud800"), 400, NAME_CHARACTERS_MESSAGE],
      ];
    for (const [what, send, status, message] of cases) {
      const res = await send();
      assert.equal(res.status, status, what);
      assert.equal(res.body.error?.message, message, what);
    }
    assert.equal(core.state.data.members.length, 5);
  });

  it("changes a person but never the role", async () => {
    const token = await anna();
    const res = await call(core, "PATCH", "/users/user-tom", {
      token,
      body: { displayName: "Tommy", color: "#123456", permissions: ["task.complete"] },
    });
    assert.equal(res.status, 200);
    assert.deepEqual(
      [person("user-tom")!.user.displayName, person("user-tom")!.user.permissions],
      ["Tommy", ["task.complete"]],
    );
    const role = await call(core, "PATCH", "/users/user-tom", { token, body: { role: "PARENT" } });
    assert.equal(role.status, 400);
    assert.equal(person("user-tom")!.user.role, "CHILD");
  });

  it("the last administrator keeps the right and stays", async () => {
    const token = await anna();
    const demote = await call(core, "PATCH", "/users/user-anna", { token, body: { permissions: ["profile.manage"] } });
    assert.deepEqual([demote.status, demote.body.error?.code], [409, "LAST_ADMIN"]);
    assert.match(demote.body.error!.message, /letzte Administrator/);
    const remove = await call(core, "DELETE", "/users/user-anna", { token });
    assert.deepEqual([remove.status, remove.body.error?.code], [409, "LAST_ADMIN"]);
    assert.ok(person("user-anna")!.user.permissions.includes("admin"));

    // With a second administrator either may lose it, but not both.
    const promote = await call(core, "PATCH", "/users/user-ben", {
      token,
      body: { permissions: ["admin", "profile.manage"] },
    });
    assert.equal(promote.status, 200);
    const ben = await signIn(core, "user-ben", "5678");
    const [first, second] = await Promise.all([
      call(core, "PATCH", "/users/user-anna", { token: ben, body: { permissions: [] } }),
      call(core, "PATCH", "/users/user-ben", { token, body: { permissions: [] } }),
    ]);
    // Whichever comes second is refused: as the last administrator, as no longer one, or as no
    // longer signed in (a change of rights ends that person's sessions).
    const statuses = [first.status, second.status].sort();
    assert.equal(statuses[0], 200);
    assert.ok([401, 403, 409].includes(statuses[1]!), String(statuses[1]));
    assert.equal(core.state.data.members.filter((m) => m.user.permissions.includes("admin")).length, 1);
  });

  it("only an administrator gives the right admin", async () => {
    const token = await anna();
    await call(core, "PATCH", "/users/user-ben", {
      token,
      body: { permissions: ["admin.users.manage", "admin.users.delete"] },
    });
    const ben = await signIn(core, "user-ben", "5678");
    const res = await call(core, "PATCH", "/users/user-tom", { token: ben, body: { permissions: ["admin"] } });
    assert.equal(res.status, 403);
    const pin = await call(core, "PATCH", "/users/user-tom", { token: ben, body: { pin: "9999" } });
    assert.equal(pin.status, 403);
    assert.equal(
      (await call(core, "PATCH", "/users/user-tom", { token: ben, body: { displayName: "Tim" } })).status,
      200,
    );
  });

  it("deleting a person ends their sessions and calendar rights", async () => {
    const token = await anna();
    const tom = await signIn(core, "user-tom", "2468");
    const res = await call(core, "DELETE", "/users/user-tom", { token });
    assert.equal(res.status, 200);
    assert.equal(person("user-tom"), undefined);
    assert.ok(core.state.data.calendars.every((c) => c.access.every((a) => a.userId !== "user-tom")));
    assert.equal((await call(core, "GET", "/users", { token: tom })).status, 401);
    assert.deepEqual(published, ["user.deleted"]);
  });
});
