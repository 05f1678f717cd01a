// The activity log of the family's changes to persons, PINs, rights, timetables, passkeys and the
// presence switches, and the names and dates the stand-in refuses.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { type AuditLogEntry, NAME_CHARACTERS_MESSAGE } from "@pellora/contracts";

import type { RunningStandin } from "../src/server";
import { type Answer, call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
let anna: string;
let tom: string;

before(async () => {
  core = await startTestStandin();
  anna = await signIn(core, "user-anna", "1234");
  tom = await signIn(core, "user-tom", "2468");
  for (const id of ["cred-laptop", "cred-phone"]) {
    core.state.passkeys.credentials.push({
      id,
      userId: "user-anna",
      label: "Laptop",
      transports: ["internal"],
      deviceType: "singleDevice",
      backedUp: false,
      createdAt: "2026-01-01T10:00:00.000Z",
      lastUsedAt: null,
      publicKey: "AAAA",
      counter: 0,
      revoked: false,
    });
  }
});
after(() => core.close());

const newest = async (): Promise<AuditLogEntry> => {
  const answer = await call(core, "GET", "/audit-logs?limit=1", { token: anna });
  return (answer.body.data as AuditLogEntry[])[0]!;
};

describe("activity log", () => {
  const firstEntry = () => core.state.data.timetables.entries.find((e) => e.timetableVersionId === "ttv-mia-1")!.id;
  // Each change in order, by whom, and the entry it leaves: action, record kind, record, details.
  const cases: {
    name: string;
    token: () => string;
    method: string;
    path: () => string;
    body?: Record<string, unknown>;
    actor: string;
    action: string;
    entity: [string, string | null];
    metadata: Record<string, unknown>;
  }[] = [
    {
      name: "a child's own PIN",
      token: () => tom,
      method: "PATCH",
      path: () => "/users/user-tom/pin",
      body: { pin: "1357" },
      actor: "user-tom",
      action: "USER_UPDATED",
      entity: ["USER", "user-tom"],
      metadata: { targetDisplayName: "Tom", pinChanged: true },
    },
    {
      name: "another person's PIN",
      token: () => anna,
      method: "PATCH",
      path: () => "/users/user-tom",
      body: { pin: "97531" },
      actor: "user-anna",
      action: "USER_UPDATED",
      entity: ["USER", "user-tom"],
      metadata: { targetDisplayName: "Tom", pinChanged: true, changedFields: [] },
    },
    {
      name: "rights",
      token: () => anna,
      method: "PATCH",
      path: () => "/users/user-ben",
      body: { permissions: ["admin.calendar"] },
      actor: "user-anna",
      action: "USER_UPDATED",
      entity: ["USER", "user-ben"],
      metadata: { targetDisplayName: "Ben", pinChanged: false, changedFields: ["permissions"] },
    },
    {
      name: "a new person",
      token: () => anna,
      method: "POST",
      path: () => "/users",
      body: { displayName: "Oma Gül", role: "PARENT", pin: "86420" },
      actor: "user-anna",
      action: "USER_CREATED",
      entity: ["USER", null],
      metadata: { targetDisplayName: "Oma Gül", pinChanged: true, changedFields: ["displayName", "role"] },
    },
    {
      name: "a person's look",
      token: () => anna,
      method: "PATCH",
      path: () => "/users/user-mia/presentation",
      body: { color: "#112233" },
      actor: "user-anna",
      action: "USER_PRESENTATION_UPDATED",
      entity: ["USER", "user-mia"],
      metadata: { targetDisplayName: "Mia", changedFields: ["color"] },
    },
    {
      name: "a timetable's name",
      token: () => anna,
      method: "PATCH",
      path: () => "/timetables/tt-mia",
      body: { name: "Gymnasium Süd" },
      actor: "user-anna",
      action: "TIMETABLE_UPDATED",
      entity: ["TIMETABLE", "tt-mia"],
      metadata: { title: "Gymnasium Süd", changedFields: ["name"] },
    },
    {
      name: "a timetable's suspension",
      token: () => anna,
      method: "POST",
      path: () => "/timetables/tt-mia/suspensions",
      body: { from: "2027-02-01", to: "2027-02-05", reason: "Ferien" },
      actor: "user-anna",
      action: "TIMETABLE_SUSPENDED",
      entity: ["TIMETABLE_SUSPENSION", null],
      metadata: { title: "Gymnasium Süd" },
    },
    {
      name: "a lesson deleted",
      token: () => anna,
      method: "DELETE",
      path: () => `/timetable-entries/${firstEntry()}`,
      actor: "user-anna",
      action: "TIMETABLE_ENTRY_DELETED",
      entity: ["TIMETABLE_ENTRY", null],
      metadata: { title: "Gymnasium Süd" },
    },
    {
      name: "a presence switch",
      token: () => anna,
      method: "PATCH",
      path: () => "/vision/settings",
      body: { wakeOnMotion: false, motionEnabled: false },
      actor: "user-anna",
      action: "VISION_DISABLED",
      entity: ["SYSTEM", null],
      metadata: { changedFields: ["motionEnabled", "wakeOnMotion"] },
    },
    {
      name: "a passkey renamed",
      token: () => anna,
      method: "PATCH",
      path: () => "/users/user-anna/passkeys/cred-laptop",
      body: { label: "Arbeitslaptop" },
      actor: "user-anna",
      action: "PASSKEY_RENAMED",
      entity: ["PASSKEY_CREDENTIAL", "cred-laptop"],
      metadata: { targetDisplayName: "Anna", title: "Arbeitslaptop" },
    },
    {
      name: "a passkey removed",
      token: () => anna,
      method: "POST",
      path: () => "/users/user-anna/passkeys/cred-laptop/revoke",
      actor: "user-anna",
      action: "PASSKEY_REVOKED",
      entity: ["PASSKEY_CREDENTIAL", "cred-laptop"],
      metadata: { targetDisplayName: "Anna", title: "Arbeitslaptop" },
    },
    {
      name: "a person deleted",
      token: () => anna,
      method: "DELETE",
      path: () => `/users/${core.state.data.members.find((m) => m.user.displayName === "Oma Gül")!.user.id}`,
      actor: "user-anna",
      action: "USER_DEACTIVATED",
      entity: ["USER", null],
      metadata: { targetDisplayName: "Oma Gül" },
    },
  ];

  for (const c of cases) {
    it(`logs ${c.name}, without a PIN in it`, async () => {
      const answer = await call(core, c.method, c.path(), { token: c.token(), body: c.body });
      assert.equal(answer.status, 200, JSON.stringify(answer.body));
      const entry = await newest();
      assert.equal(entry.action, c.action);
      assert.equal(entry.actorUserId, c.actor);
      assert.equal(entry.entityType, c.entity[0]);
      if (c.entity[1] !== null) assert.equal(entry.entityId, c.entity[1]);
      for (const [key, value] of Object.entries(c.metadata)) assert.deepEqual(entry.metadata[key], value, key);
      const pin = c.body?.pin;
      if (typeof pin === "string") assert.ok(!JSON.stringify(entry.metadata).includes(pin), "PIN in the log");
      assert.ok(!("pin" in entry.metadata));
    });
  }
});

/** The messages of a refusal's failing rules. */
const issuesOf = (answer: Answer) =>
  (answer.body.error as unknown as { details: { issues: { message: string }[] } }).details.issues;

describe("names and dates", () => {
  const hidden = [
    "\u0000",
    "\u0007",
    "\n",
    "\u001f",
    "\u007f",
    "\u0085",
    "\u009f",
    "\u200e",
    "\u200f",
    "\u202a",
    "\u202e",
    "\u2066",
    "\u2069",
    // Characters that show nothing, so that a name passes for another.
    "\u00ad",
    "\u061c",
    "\u200b",
    "\u2060",
    "\u3164",
    "\ufeff",
  ];
  const nameCases: [string, string, () => string, (name: string) => Record<string, unknown>][] = [
    ["a new person", "POST", () => "/users", (n) => ({ displayName: n, role: "CHILD" })],
    ["a person's name", "PATCH", () => "/users/user-mia", (n) => ({ displayName: n })],
    [
      "a new timetable",
      "POST",
      () => "/timetables",
      (n) => ({ personId: "user-tom", name: n, validFrom: "2027-01-04" }),
    ],
    ["a timetable's name", "PATCH", () => "/timetables/tt-tom", (n) => ({ name: n })],
    ["a passkey's name", "PATCH", () => "/users/user-anna/passkeys/cred-phone", (n) => ({ label: n })],
    ["a new calendar", "POST", () => "/calendars", (n) => ({ name: n })],
    ["a calendar's name", "PATCH", () => "/calendars/cal-family", (n) => ({ name: n })],
  ];
  for (const [what, method, path, body] of nameCases) {
    it(`refuses control and direction characters in ${what}, keeps letters of any script`, async () => {
      for (const mark of hidden) {
        const answer = await call(core, method, path(), { token: anna, body: body(`Lu${mark}kas`) });
        assert.equal(answer.status, 400, JSON.stringify(mark));
        const issues = issuesOf(answer);
        assert.deepEqual(
          issues.map((i) => i.message),
          [NAME_CHARACTERS_MESSAGE],
        );
        // The refusal says what is wrong, not just that something is.
        assert.equal(answer.body.error!.message, NAME_CHARACTERS_MESSAGE);
      }
      const plain = await call(core, method, path(), { token: anna, body: body(`Zoë ${what.length} ليلى`) });
      assert.equal(plain.status, 200, JSON.stringify(plain.body));
    });
  }

  const dateCases: [string, string, Record<string, unknown>][] = [
    ["a version from 9999-99-99", "/timetables/tt-tom/versions", { validFrom: "9999-99-99" }],
    ["a version from 30 February", "/timetables/tt-tom/versions", { validFrom: "2027-02-30" }],
    ["a version from month 13", "/timetables/tt-tom/versions", { validFrom: "2027-13-01" }],
    ["a version from day 0", "/timetables/tt-tom/versions", { validFrom: "2027-03-00" }],
    [
      "a suspension to 29 February of 2027",
      "/timetables/tt-tom/suspensions",
      { from: "2027-02-01", to: "2027-02-29", reason: "x" },
    ],
    ["a copied version", "/timetables/tt-tom/versions/copy", { sourceVersionId: "ttv-tom-1", validFrom: "2027-04-31" }],
  ];
  for (const [what, path, body] of dateCases) {
    it(`refuses ${what}`, async () => {
      const entries = core.state.system.audit.list({ limit: 200 }).data.length;
      const answer = await call(core, "POST", path, { token: anna, body });
      assert.equal(answer.status, 400);
      const issues = issuesOf(answer);
      assert.deepEqual(
        issues.map((i) => i.message),
        ["Ungültiges Datum (JJJJ-MM-TT erwartet)"],
      );
      assert.equal(core.state.system.audit.list({ limit: 200 }).data.length, entries);
    });
  }

  it("takes a real leap day and refuses an impossible date in the query", async () => {
    const leap = await call(core, "POST", "/timetables/tt-tom/versions", {
      token: anna,
      body: { validFrom: "2028-02-29" },
    });
    assert.equal(leap.status, 200);
    assert.equal((await call(core, "GET", "/timetables/tt-tom?date=9999-99-99", { token: anna })).status, 400);
  });
});
