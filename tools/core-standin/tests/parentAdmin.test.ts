// Routine templates, the fake Google sign-in with its import, a Google calendar's failing sync
// and the people of an edited task, against a stand-in with a clock the tests move.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  Calendar,
  GoogleCalendarCandidate,
  ROUTINE_STEPS_MAX,
  RoutineTemplate,
  TITLE_CHARACTERS_MESSAGE,
} from "@pellora/contracts";
import { z } from "zod/mini";

import { ATTEMPT_TTL_MS } from "../src/routes/googleCalendar";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
let clock = Date.parse("2026-03-28T10:00:00Z");
let anna: string;
let ben: string;

before(async () => {
  core = await startTestStandin({ now: () => clock });
  anna = await signIn(core, "user-anna", "1234");
  ben = await signIn(core, "user-ben", "5678");
});
after(() => core.close());

const routine = (fields: Record<string, unknown> = {}) => ({
  title: "  Hausaufgaben ",
  description: "",
  assigneeIds: ["user-mia"],
  recurrenceRule: "FREQ=WEEKLY;BYDAY=FR,MO",
  verificationRequired: true,
  visibleFromTime: "14:00",
  visibleUntilTime: "16:00",
  active: true,
  steps: [{ title: " Heft holen " }, { title: "Aufgaben machen", required: false }],
  ...fields,
});

describe("routine templates", () => {
  it("creates, reads, changes and deletes a template for a parent with the right", async () => {
    const created = await call(core, "POST", "/routine-templates", { token: anna, body: routine() });
    assert.equal(created.status, 200);
    const t = RoutineTemplate.parse(created.body.data);
    assert.equal(t.title, "Hausaufgaben");
    assert.equal(t.description, null);
    assert.deepEqual(
      t.steps.map((s) => [s.title, s.position, s.required]),
      [
        ["Heft holen", 0, true],
        ["Aufgaben machen", 1, false],
      ],
    );
    const changed = await call(core, "PATCH", `/routine-templates/${t.id}`, {
      token: anna,
      body: { visibleUntilTime: null, steps: [{ title: "Nur eins" }] },
    });
    const after = RoutineTemplate.parse(changed.body.data);
    assert.equal(after.visibleFromTime, "14:00");
    assert.equal(after.visibleUntilTime, null);
    assert.deepEqual(
      after.steps.map((s) => s.title),
      ["Nur eins"],
    );
    const list = z
      .array(RoutineTemplate)
      .parse((await call(core, "GET", "/routine-templates", { token: anna })).body.data);
    assert.ok(list.some((x) => x.id === t.id));
    assert.equal((await call(core, "DELETE", `/routine-templates/${t.id}`, { token: anna })).status, 200);
    assert.equal((await call(core, "GET", `/routine-templates/${t.id}`, { token: anna })).status, 404);
  });

  const refusals: [string, string | undefined, Record<string, unknown>, number, string][] = [
    ["no session", undefined, {}, 401, "UNAUTHORIZED"],
    ["a parent without the right", "ben", {}, 403, "FORBIDDEN"],
    ["no step", "anna", { steps: [] }, 400, "VALIDATION_ERROR"],
    ["a blank step", "anna", { steps: [{ title: "  " }] }, 400, "VALIDATION_ERROR"],
    ["nobody", "anna", { assigneeIds: [] }, 400, "VALIDATION_ERROR"],
    ["an unknown person", "anna", { assigneeIds: ["user-nobody"] }, 404, "NOT_FOUND"],
    [
      "an end before the start",
      "anna",
      { visibleFromTime: "09:00", visibleUntilTime: "08:59" },
      400,
      "VALIDATION_ERROR",
    ],
    ["a time that is not one", "anna", { visibleFromTime: "24:00" }, 400, "VALIDATION_ERROR"],
  ];
  for (const [name, who, patch, status, code] of refusals) {
    it(`refuses ${name}`, async () => {
      const token = who === "anna" ? anna : who === "ben" ? ben : undefined;
      const answer = await call(core, "POST", "/routine-templates", { token, body: routine(patch) });
      assert.equal(answer.status, status);
      assert.equal(answer.body.error?.code, code);
    });
  }

  it("bounds the steps: their number, their titles' length and characters, on creating and changing", async () => {
    const steps = (count: number, title: string) => Array.from({ length: count }, () => ({ title }));
    const cases: [string, unknown[], RegExp | string][] = [
      ["2,000 steps of 400 characters", steps(2000, "s".repeat(400)), /höchstens/],
      ["2,000 steps", steps(2000, "Schritt"), `Eine Routine hat höchstens ${ROUTINE_STEPS_MAX} Schritte.`],
      ["a step title of 400 characters", steps(1, "s".repeat(400)), "Ein Schritt darf höchstens 160 Zeichen haben."],
      ["a step title of blank braille cells", steps(1, "\u2800\u2800"), TITLE_CHARACTERS_MESSAGE],
      ["a step title of a zero-width space", [{ title: "Zähne" }, { title: "\u200b" }], TITLE_CHARACTERS_MESSAGE],
      ["a step title turned around", steps(1, "Bett\u202e"), TITLE_CHARACTERS_MESSAGE],
      ["a blank step among others", [{ title: "Zähne" }, { title: "  " }], "Leere Schritte ausfüllen oder entfernen"],
    ];
    const kept = core.state.data.routineTemplates[0]!;
    const before = JSON.stringify(kept.steps);
    for (const [what, list, message] of cases) {
      const made = await call(core, "POST", "/routine-templates", { token: anna, body: routine({ steps: list }) });
      const changed = await call(core, "PATCH", `/routine-templates/${kept.id}`, {
        token: anna,
        body: { steps: list },
      });
      for (const answer of [made, changed]) {
        assert.equal(answer.status, 400, what);
        if (typeof message === "string") assert.equal(answer.body.error?.message, message, what);
        else assert.match(answer.body.error!.message, message, what);
      }
    }
    assert.equal(JSON.stringify(kept.steps), before);
    const most = await call(core, "POST", "/routine-templates", {
      token: anna,
      body: routine({ steps: steps(ROUTINE_STEPS_MAX, ` ${"s".repeat(160)} `) }),
    });
    assert.equal(most.status, 200);
    assert.equal(RoutineTemplate.parse(most.body.data).steps.length, ROUTINE_STEPS_MAX);
  });
});

describe("calendar bodies that do not fit", () => {
  // A name is trimmed before its length is checked: 160 characters with blanks around still fit.
  const cases: [string, "POST" | "PATCH", Record<string, unknown>, number, string | null][] = [
    [
      "a new calendar with 161 characters",
      "POST",
      { name: "K".repeat(161) },
      400,
      "Der Name darf höchstens 160 Zeichen haben.",
    ],
    ["a new calendar with only blanks", "POST", { name: "   " }, 400, "Der Name darf nicht leer sein."],
    ["a new calendar with 160 characters and blanks", "POST", { name: ` ${"K".repeat(160)} ` }, 200, null],
    [
      "a renamed calendar with 161 characters",
      "PATCH",
      { name: "K".repeat(161) },
      400,
      "Der Name darf höchstens 160 Zeichen haben.",
    ],
    [
      "a colour of 33 characters",
      "PATCH",
      { color: "#".repeat(33) },
      400,
      "Die Farbe darf höchstens 32 Zeichen haben.",
    ],
    ["a flag that is not one", "POST", { name: "Neu", readOnly: "ja" }, 400, "Die Anfrage ist ungültig."],
  ];
  for (const [name, method, body, status, message] of cases) {
    it(`${name}: ${status}${message ? `, "${message}"` : ""}`, async () => {
      const path = method === "POST" ? "/calendars" : "/calendars/cal-family";
      const answer = await call(core, method, path, { token: anna, body });
      assert.equal(answer.status, status);
      if (message === null) return;
      assert.equal(answer.body.error?.code, "VALIDATION_ERROR");
      assert.equal(answer.body.error?.message, message);
    });
  }
});

/** Follows the fake sign-in page's "Zulassen" (or "Ablehnen") link to the core's callback. */
async function visitSignIn(authUrl: string, choice: "allow" | "deny"): Promise<Response> {
  const page = await (await fetch(authUrl)).text();
  const href = new RegExp(`id="${choice}" (?:class="[^"]*" )?href="([^"]+)"`).exec(page)?.[1];
  assert.ok(href, "sign-in page has the link");
  return fetch(href.replaceAll("&amp;", "&"));
}

const redirectUri = () => `${core.httpUrl}/api/v1/calendar/google/callback`;

async function startSignIn(accountId?: string) {
  const q = new URLSearchParams({ redirectUri: redirectUri(), ...(accountId ? { accountId } : {}) });
  const answer = await call(core, "GET", `/calendar/google/auth-url?${q}`, { token: anna });
  assert.equal(answer.status, 200);
  return answer.body.data as { authUrl: string; state: string; redirectUri: string };
}

const statusOf = async (state: string) =>
  (await call(core, "GET", `/calendar/google/callback-status?state=${state}`, { token: anna })).body.data as {
    status: string;
    account?: { accountId: string };
    error?: string;
  };

describe("Google sign-in on loopback", () => {
  it("connects through the callback, lists the account's calendars and imports one", async () => {
    const start = await startSignIn();
    assert.equal(new URL(start.authUrl).origin, core.httpUrl);
    assert.equal((await statusOf(start.state)).status, "PENDING");
    const callback = await visitSignIn(start.authUrl, "allow");
    assert.equal(callback.status, 200);
    assert.match(await callback.text(), /Google ist verbunden/);
    const status = await statusOf(start.state);
    assert.equal(status.status, "COMPLETED");
    const accountId = status.account!.accountId;

    const candidates = z
      .array(GoogleCalendarCandidate)
      .parse((await call(core, "GET", `/calendar/google/accounts/${accountId}/calendars`, { token: anna })).body.data);
    assert.equal(candidates.length, 3);
    const chosen = candidates[1]!;
    const imported = await call(core, "POST", "/calendar/google/import", {
      token: anna,
      body: {
        provider: "GOOGLE",
        calendars: [
          {
            name: "Verein",
            color: "#f4511e",
            provider: "GOOGLE",
            externalId: chosen.id,
            calendarAccountId: accountId,
            readOnly: chosen.readOnly,
            access: [{ userId: "user-tom", canView: true, canCreate: false, canEdit: false, canDelete: false }],
          },
        ],
      },
    });
    assert.equal(imported.status, 200);
    const [calendar] = z.array(Calendar).parse(imported.body.data);
    assert.equal(calendar!.provider, "GOOGLE");
    assert.equal(calendar!.readOnly, true);
    assert.equal(calendar!.accountStatus, "CONNECTED");
    assert.ok(core.state.data.events.some((e) => e.calendarId === calendar!.id));
  });

  it("connects by a pasted code once, and reports a refusal, an expiry and a foreign redirect", async () => {
    const start = await startSignIn();
    const page = await (await fetch(start.authUrl)).text();
    const code = /code=([^&"]+)/.exec(page)![1]!;
    const connect = (body: unknown) => call(core, "POST", "/calendar/google/connect", { token: anna, body });
    const ok = await connect({ code: ` ${code} `, redirectUri: start.redirectUri, state: start.state });
    assert.equal(ok.status, 200);
    assert.equal((ok.body.data as { externalAccountId: string }).externalAccountId, "familie.beispiel@gmail.com");
    assert.equal((await connect({ code, redirectUri: start.redirectUri })).status, 400);

    const denied = await startSignIn();
    await visitSignIn(denied.authUrl, "deny");
    assert.deepEqual(await statusOf(denied.state), { status: "FAILED", error: "access_denied" });

    const late = await startSignIn();
    clock += ATTEMPT_TTL_MS + 1;
    assert.deepEqual(await statusOf(late.state), { status: "EXPIRED" });
    assert.equal((await visitSignIn(late.authUrl, "allow")).status, 400);

    for (const uri of ["http://evil.example/api/v1/calendar/google/callback", `${core.httpUrl}/somewhere`, "nope"]) {
      const answer = await call(core, "GET", `/calendar/google/auth-url?redirectUri=${encodeURIComponent(uri)}`, {
        token: anna,
      });
      assert.equal(answer.status, 400, uri);
    }
  });

  it("fails a lapsed account's sync with its message until the account is connected again", async () => {
    const sync = () => call(core, "POST", "/calendars/cal-google-work/sync", { token: anna });
    const failed = await sync();
    assert.equal(failed.status, 502);
    assert.match(failed.body.error!.message, /invalid_grant/);
    const stored = core.state.data.calendars.find((c) => c.id === "cal-google-work")!;
    assert.equal(stored.syncStatus, "ERROR");
    assert.equal(stored.lastSyncError?.category, "AUTH_ERROR");
    assert.equal(stored.lastSyncError?.at, new Date(clock).toISOString());

    const again = await startSignIn("gacc-anna-work");
    await visitSignIn(again.authUrl, "allow");
    assert.deepEqual(await statusOf(again.state), { status: "COMPLETED", account: { accountId: "gacc-anna-work" } });
    assert.equal(stored.accountStatus, "CONNECTED");
    const synced = Calendar.parse((await sync()).body.data);
    assert.equal(synced.syncStatus, "SYNCED");
    assert.equal(synced.lastSyncError, null);
  });
});

describe("editing a task's people", () => {
  it("gives the task to the only person left, and keeps a holder still on the list", async () => {
    const created = await call(core, "POST", "/tasks", {
      token: anna,
      body: { title: "Rasen mähen", assigneeIds: ["user-mia", "user-tom"] },
    });
    const id = (created.body.data as { id: string }).id;
    const patch = async (body: unknown) =>
      ((await call(core, "PATCH", `/tasks/${id}`, { token: anna, body })).body.data as { assigneeId: string | null })
        .assigneeId;
    assert.equal(await patch({ assigneeIds: ["user-tom"] }), "user-tom");
    assert.equal(await patch({ assigneeIds: ["user-tom", "user-mia"] }), "user-tom");
    assert.equal(await patch({ assigneeIds: ["user-mia", "user-anna"] }), null);
    assert.equal(await patch({ assigneeIds: ["user-mia"] }), "user-mia");
  });
});
