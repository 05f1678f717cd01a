// What the stand-in keeps per kiosk stays bounded: route reports, sessions and passkey ceremonies.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { CEREMONY_TTL_MS, MAX_CEREMONIES, PasskeyStore } from "../src/passkeyStore";
import { KEPT_ROUTE_REPORTS } from "../src/routes/kiosk";
import type { RunningStandin } from "../src/server";
import { MAX_SESSIONS, SessionStore } from "../src/sessions";
import { call, startTestStandin } from "./helpers";

describe("kept per kiosk", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  it("route reports: long ones refused, only the latest kept", async () => {
    const long = await call(core, "PUT", "/kiosk/route", { body: { route: `/${"x".repeat(1 << 19)}` } });
    assert.equal(long.status, 400);
    assert.match(long.body.error!.message, /zu lang/);
    for (let i = 0; i < KEPT_ROUTE_REPORTS + 20; i++) {
      assert.equal((await call(core, "PUT", "/kiosk/route", { body: { route: `/r${i}` } })).status, 200);
    }
    assert.equal(core.state.routeReports.length, KEPT_ROUTE_REPORTS);
    assert.equal(core.state.routeReports.at(-1), `/r${KEPT_ROUTE_REPORTS + 19}`);
  });

  it("ended sessions are purged and the number kept is capped", () => {
    let now = 0;
    const sessions = new SessionStore(1000, () => now);
    const first = sessions.open("user-anna", "PARENT");
    for (let i = 0; i < 10; i++) sessions.open("user-mia", "SELF");
    now = 5000;
    sessions.open("user-tom", "SELF");
    assert.equal(sessions.size, 1);
    assert.equal(sessions.find(first), null);
    for (let i = 0; i < MAX_SESSIONS + 10; i++) sessions.open("user-mia", "SELF");
    assert.equal(sessions.size, MAX_SESSIONS);
  });

  it("ended passkey ceremonies are purged and the number kept is capped", () => {
    let now = 0;
    const store = new PasskeyStore(() => now);
    const start = () =>
      store.startCeremony({ kind: "authentication", challenge: "c", userId: null, kioskSessionId: null });
    const old = start();
    for (let i = 0; i < 10; i++) start();
    now = CEREMONY_TTL_MS + 1;
    start();
    assert.equal(store.ceremonyCount, 1);
    assert.equal(store.takeCeremony(old.id, "authentication"), null);
    for (let i = 0; i < MAX_CEREMONIES + 10; i++) start();
    assert.equal(store.ceremonyCount, MAX_CEREMONIES);
  });
});
