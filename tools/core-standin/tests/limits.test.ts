// What the stand-in keeps per kiosk stays bounded: route reports, sessions and passkey ceremonies.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  CEREMONY_TTL_MS,
  MAX_ANONYMOUS_CEREMONIES,
  MAX_CEREMONIES_PER_KIOSK_PAGE,
  MAX_CEREMONIES_PER_PERSON,
  PasskeyStore,
} from "../src/passkeyStore";
import { KEPT_ROUTE_REPORTS } from "../src/routes/kiosk";
import type { RunningStandin } from "../src/server";
import { MAX_SESSIONS_PER_PERSON, SessionStore } from "../src/sessions";
import { call, signIn, startTestStandin } from "./helpers";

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
    const tom = sessions.open("user-tom", "SELF");
    for (let i = 0; i < MAX_SESSIONS_PER_PERSON + 10; i++) sessions.open("user-mia", "SELF");
    // Mia's sessions are capped; Tom's two are not Mia's to end.
    assert.equal(sessions.size, MAX_SESSIONS_PER_PERSON + 2);
    assert.notEqual(sessions.find(tom), null);
  });

  it("ended passkey ceremonies are purged and the number kept is capped", () => {
    let now = 0;
    const store = new PasskeyStore(() => now);
    const start = () =>
      store.startCeremony({
        kind: "authentication",
        challenge: "c",
        userId: null,
        kioskSessionId: null,
        startedBy: null,
      });
    const old = start();
    for (let i = 0; i < 10; i++) start();
    now = CEREMONY_TTL_MS + 1;
    start();
    assert.equal(store.ceremonyCount, 1);
    assert.equal(store.takeCeremony(old!.id, "authentication"), null);
    for (let i = 0; i < MAX_ANONYMOUS_CEREMONIES + 10; i++) start();
    assert.equal(store.ceremonyCount, MAX_ANONYMOUS_CEREMONIES);
  });

  it("sign-in ceremonies: a page's new ones replace its oldest; at the total bound new pages are turned away", () => {
    const store = new PasskeyStore(() => 0);
    const start = (kioskSessionId: string) =>
      store.startCeremony({ kind: "authentication", challenge: "c", userId: null, kioskSessionId, startedBy: null });
    const parent = start("kiosk")!;
    for (let i = 0; i < 1000; i++) assert.notEqual(start("busy-page"), null);
    assert.equal(store.ceremonyCount, 1 + MAX_CEREMONIES_PER_KIOSK_PAGE);
    const refused = Array.from({ length: MAX_ANONYMOUS_CEREMONIES }, (_, i) => start(`page-${i}`)).filter(
      (c) => c === null,
    );
    assert.equal(refused.length, 1 + MAX_CEREMONIES_PER_KIOSK_PAGE);
    assert.equal(store.ceremonyCount, MAX_ANONYMOUS_CEREMONIES);
    // A registration of a signed-in parent still starts; the parent's sign-in is still under way.
    assert.notEqual(
      store.startCeremony({ kind: "registration", challenge: "c", userId: "u", kioskSessionId: null, startedBy: "u" }),
      null,
    );
    assert.equal(store.takeCeremony(parent.id, "authentication")?.id, parent.id);
    // At the bound the kiosk page's next attempt replaces its own earlier one; a new page waits.
    const again = start("kiosk")!;
    assert.notEqual(start("kiosk"), null);
    assert.equal(start("new-page"), null);
    assert.equal(store.takeCeremony(again.id, "authentication"), null);
  });

  it("a thousand sign-ins of a child without a PIN end no parent's session", async () => {
    const anna = await signIn(core, "user-anna", "1234");
    const first = await signIn(core, "user-mia");
    for (let i = 0; i < 1000; i++) await signIn(core, "user-mia");
    assert.equal((await call(core, "GET", "/users", { token: anna })).status, 200);
    // Mia's own oldest session made room for her newest.
    assert.equal((await call(core, "GET", "/session", { token: first })).status, 401);
  });

  it("a flood of anonymous sign-in ceremonies ends no parent's registration; a person's own are capped", async () => {
    const anna = await signIn(core, "user-anna", "1234");
    const register = async () => {
      const answer = await call(core, "POST", "/auth/passkeys/registration/options", {
        token: anna,
        body: { userId: "user-anna" },
      });
      return (answer.body.data as { ceremonyId: string }).ceremonyId;
    };
    const registration = await register();
    for (let i = 0; i < MAX_ANONYMOUS_CEREMONIES + 10; i++) {
      const answer = await call(core, "POST", "/auth/passkeys/authentication/options", {
        body: { kioskSessionId: "k" },
      });
      assert.equal(answer.status, 200);
    }
    for (let i = 0; i < MAX_CEREMONIES_PER_PERSON - 1; i++) await register();
    // The registration is still under way: a response is checked (and refused), not turned away as ended.
    const verify = (ceremonyId: string) =>
      call(core, "POST", "/auth/passkeys/registration/verify", {
        token: anna,
        body: { ceremonyId, response: { id: "x", rawId: "x", type: "public-key", response: {} } },
      });
    assert.equal((await verify(registration)).body.error?.code, "PASSKEY_NOT_VERIFIED");
    // Anna's own further ceremonies make room among hers only.
    const oldest = await register();
    for (let i = 0; i < MAX_CEREMONIES_PER_PERSON; i++) await register();
    assert.equal((await verify(oldest)).body.error?.code, "PASSKEY_CEREMONY_INVALID");
  });

  it("a flood of sign-in ceremonies from many pages ends no parent's sign-in under way at the kiosk", async () => {
    const begin = (kioskSessionId: string) =>
      call(core, "POST", "/auth/passkeys/authentication/options", { body: { kioskSessionId } });
    const ceremonyId = ((await begin("kiosk")).body.data as { ceremonyId: string }).ceremonyId;
    const statuses = new Set<number>();
    for (let i = 0; i < MAX_ANONYMOUS_CEREMONIES + 10; i++) statuses.add((await begin(`flood-${i}`)).status);
    assert.deepEqual([...statuses].sort(), [200, 429]);
    const refused = await begin("another-page");
    assert.equal(refused.status, 429);
    assert.equal(refused.body.error?.code, "TOO_MANY_CEREMONIES");
    assert.match(refused.body.error!.message, /zu viele Passkey-Anmeldungen/);
    // The parent's ceremony is still under way: a response is checked (and refused), not turned away as ended.
    const verify = await call(core, "POST", "/auth/passkeys/authentication/verify", {
      body: {
        ceremonyId,
        kioskSessionId: "kiosk",
        response: { id: "x", rawId: "x", type: "public-key", response: {} },
      },
    });
    assert.equal(verify.body.error?.code, "PASSKEY_NOT_VERIFIED");
    // The kiosk page may start another attempt.
    assert.equal((await begin("kiosk")).status, 200);
    // What a ceremony keeps of the request is short.
    assert.equal((await begin("k".repeat(500_000))).status, 400);
  });
});
