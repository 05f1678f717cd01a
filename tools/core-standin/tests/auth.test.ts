import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { PasskeyCeremony } from "@pellora/contracts";

import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

describe("sessions and rights", () => {
  let now = 1_700_000_000_000;
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin({ now: () => now, sessionTtlMs: 60_000 });
  });
  after(() => core.close());

  it("a parent's PIN opens a parent session, a child's a personal one", async () => {
    const parent = await call(core, "POST", "/auth/session/pin", { body: { userId: "user-anna", pin: "1234" } });
    assert.equal((parent.body.data as { scope: string }).scope, "PARENT");
    const child = await call(core, "POST", "/auth/session/pin", { body: { userId: "user-mia" } });
    assert.equal((child.body.data as { scope: string }).scope, "SELF");
  });

  it("a session ends at its expiry and the token is then refused with 401", async () => {
    const token = await signIn(core, "user-anna", "1234");
    assert.equal((await call(core, "GET", "/users", { token })).status, 200);
    now += 59_999;
    assert.equal((await call(core, "GET", "/users", { token })).status, 200);
    now += 1;
    const ended = await call(core, "GET", "/users", { token });
    assert.equal(ended.status, 401);
    assert.equal(ended.body.error?.code, "UNAUTHORIZED");
  });

  it("the person list needs a parent session: 403 in German for a child's", async () => {
    const token = await signIn(core, "user-mia");
    const answer = await call(core, "GET", "/users", { token });
    assert.equal(answer.status, 403);
    assert.equal(answer.body.error?.message, "Dafür ist eine Eltern-Anmeldung nötig.");
  });

  it("logout ends only that session", async () => {
    const first = await signIn(core, "user-anna", "1234");
    const second = await signIn(core, "user-anna", "1234");
    assert.equal((await call(core, "DELETE", "/auth/session", { token: first })).status, 200);
    assert.equal((await call(core, "GET", "/users", { token: first })).status, 401);
    assert.equal((await call(core, "GET", "/users", { token: second })).status, 200);
  });
});

describe("passkey ceremonies", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  it("registration options: a parent for themselves, a people manager for another parent, nobody for a child", async () => {
    const anna = await signIn(core, "user-anna", "1234"); // admin
    const ben = await signIn(core, "user-ben", "5678"); // no people rights
    const mia = await signIn(core, "user-mia");
    const cases: [string, string, string, number][] = [
      ["own passkey", ben, "user-ben", 200],
      ["admin for another parent", anna, "user-ben", 200],
      ["parent without the right for another parent", ben, "user-anna", 403],
      ["for a child", anna, "user-mia", 400],
      ["a child's session", mia, "user-mia", 403],
    ];
    for (const [name, token, userId, status] of cases) {
      const answer = await call(core, "POST", "/auth/passkeys/registration/options", { token, body: { userId } });
      assert.equal(answer.status, status, name);
      if (status === 200) {
        const ceremony = PasskeyCeremony.parse(answer.body.data);
        const options = ceremony.options as { rp: { id: string }; challenge: string };
        assert.equal(options.rp.id, "localhost", name);
        assert.ok(options.challenge.length > 20, name);
      }
    }
  });

  it("sign-in options need no session; a verification of an unknown or foreign ceremony is refused", async () => {
    const begin = await call(core, "POST", "/auth/passkeys/authentication/options", {
      body: { kioskSessionId: "kiosk-1" },
    });
    assert.equal(begin.status, 200);
    const { ceremonyId } = PasskeyCeremony.parse(begin.body.data);
    const assertion = { id: "AAAA", rawId: "AAAA", type: "public-key", response: {} };
    const foreign = await call(core, "POST", "/auth/passkeys/authentication/verify", {
      body: { ceremonyId, kioskSessionId: "kiosk-2", response: assertion },
    });
    assert.equal(foreign.status, 400);
    assert.equal(foreign.body.error?.code, "PASSKEY_CEREMONY_INVALID");
    // A ceremony is used up by its first verification, also a failed one.
    const again = await call(core, "POST", "/auth/passkeys/authentication/verify", {
      body: { ceremonyId, kioskSessionId: "kiosk-1", response: assertion },
    });
    assert.equal(again.body.error?.code, "PASSKEY_CEREMONY_INVALID");
  });

  it("an assertion of a passkey nobody registered opens no session", async () => {
    const begin = await call(core, "POST", "/auth/passkeys/authentication/options", {
      body: { kioskSessionId: "kiosk-1" },
    });
    const { ceremonyId } = PasskeyCeremony.parse(begin.body.data);
    const answer = await call(core, "POST", "/auth/passkeys/authentication/verify", {
      body: { ceremonyId, kioskSessionId: "kiosk-1", response: { id: "unknown", type: "public-key", response: {} } },
    });
    assert.equal(answer.status, 400);
    assert.equal(answer.body.error?.message, "Der Passkey konnte nicht bestätigt werden.");
  });
});
