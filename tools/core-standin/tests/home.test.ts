// The first-run set-up on an empty core, and the family dashboard of the home page.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { FamilyDashboard, FamilySetupResult, SetupStatus } from "@pellora/contracts";

import { readConfig } from "../src/config";
import { demoFamily } from "../src/seed";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

const setupBody = { familyName: "  Familie Sonne ", parentDisplayName: "Mama", parentPin: "4321" };

describe("first-run set-up on an empty core", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin({ seed: "empty" });
  });
  after(() => core.close());

  it("refuses bad bodies with the first failing field's German message and keeps the core empty", async () => {
    const cases: [Record<string, unknown>, string][] = [
      [{ ...setupBody, familyName: "   " }, "Bitte gib einen Familiennamen mit 1 bis 120 Zeichen an."],
      [{ ...setupBody, parentDisplayName: "" }, "Bitte gib einen Namen für das Elternprofil mit 1 bis 80 Zeichen an."],
      [{ ...setupBody, parentPin: "123" }, "Die Eltern-PIN muss aus 4 bis 8 Ziffern bestehen."],
      [{ ...setupBody, parentPin: "123456789" }, "Die Eltern-PIN muss aus 4 bis 8 Ziffern bestehen."],
      [{ ...setupBody, parentPin: "12a4" }, "Die Eltern-PIN muss aus 4 bis 8 Ziffern bestehen."],
      [{ ...setupBody, timezone: "Mars/Olympus" }, "Diese Zeitzone ist unbekannt."],
      [{ ...setupBody, locale: "de_DE!!" }, "Diese Sprache ist unbekannt."],
    ];
    for (const [body, message] of cases) {
      const answer = await call(core, "POST", "/setup/family", { body });
      assert.equal(answer.status, 400, JSON.stringify(body));
      assert.equal(answer.body.error?.message, message);
    }
    const status = SetupStatus.parse((await call(core, "GET", "/setup/status")).body.data);
    assert.deepEqual(status, { hasFamily: false, family: null });
  });

  it("sets the family up once; its parent signs in with the PIN; a second set-up is refused", async () => {
    const made = await call(core, "POST", "/setup/family", { body: setupBody });
    assert.equal(made.status, 200);
    const result = FamilySetupResult.parse(made.body.data);
    assert.equal(result.family.name, "Familie Sonne");
    assert.equal(result.family.timezone, "Europe/Berlin");
    assert.equal(result.family.locale, "de-DE");
    assert.equal(result.parent.displayName, "Mama");
    assert.equal(result.parent.role, "PARENT");

    const status = SetupStatus.parse((await call(core, "GET", "/setup/status")).body.data);
    assert.equal(status.hasFamily, true);
    assert.equal(status.family?.name, "Familie Sonne");
    assert.ok(await signIn(core, result.parent.id, "4321"));

    const again = await call(core, "POST", "/setup/family", { body: setupBody });
    assert.equal(again.status, 409);

    const home = FamilyDashboard.parse((await call(core, "GET", "/dashboard/family")).body.data);
    assert.deepEqual(
      home.profiles.map((p) => p.displayName),
      ["Mama"],
    );
    assert.deepEqual(home.widgets, []);
    assert.equal(home.summary.activeProfiles, 1);
  });
});

describe("family dashboard of the demo family", () => {
  let core: RunningStandin;
  before(async () => {
    // An afternoon in Berlin: the demo's tasks are visible from the morning on.
    const clock = Date.parse("2026-03-02T14:00:00Z");
    core = await startTestStandin({ now: () => clock });
    core.state.data = demoFamily(new Date(clock));
  });
  after(() => core.close());

  it("answers the family's open shared tasks, its people and the board with today's tasks filled in", async () => {
    const home = FamilyDashboard.parse((await call(core, "GET", "/dashboard/family")).body.data);
    assert.equal(home.profiles.length, 4);
    assert.equal(home.summary.activeProfiles, 4);
    assert.ok(home.familyTasks.length > 0);
    for (const task of home.familyTasks) {
      assert.equal(task.status, "OPEN");
      assert.equal(task.assigneeId, null);
    }
    assert.equal(home.summary.openFamilyTasks, home.familyTasks.length);
    const tasksWidget = home.widgets?.find((w) => w.widgetType === "tasks.today");
    const data = tasksWidget?.renderData as { tasks: unknown[]; progress: { total: number } } | null;
    assert.ok(data && data.tasks.length > 0 && data.progress.total === data.tasks.length);
    for (const event of home.eventsToday) assert.ok(event.calendar.isFamilyCalendar);
  });

  it("has a family; a set-up is refused", async () => {
    const status = SetupStatus.parse((await call(core, "GET", "/setup/status")).body.data);
    assert.equal(status.family?.name, "Familie Beispiel");
    assert.equal((await call(core, "POST", "/setup/family", { body: setupBody })).status, 409);
  });
});

describe("seed setting", () => {
  it("reads PELLORA_STANDIN_SEED", () => {
    const read = (value?: string) => readConfig({ PELLORA_STANDIN_SEED: value }, { staticDir: null, version: "t" });
    assert.equal((read() as { seed: string }).seed, "demo");
    assert.equal((read("empty") as { seed: string }).seed, "empty");
    assert.equal((read(" Demo ") as { seed: string }).seed, "demo");
    assert.equal(read("full"), "unknown PELLORA_STANDIN_SEED: full");
  });
});

describe("test controls beside the vision hooks", () => {
  it("leave the vision hooks reachable", async () => {
    const core = await startTestStandin({ testControl: true });
    try {
      const hook = await fetch(`${core.httpUrl}/__standin/vision/enroll`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: "Bearer s3cret" },
        body: JSON.stringify({ userId: "user-mia" }),
      });
      const body = (await hook.json()) as { sessionId?: string };
      assert.ok(body.sessionId, JSON.stringify(body));
      const control = await fetch(`${core.httpUrl}/__standin/faults`, { method: "POST", body: "[]" });
      assert.equal(control.status, 200);
    } finally {
      await core.close();
    }
  });
});
