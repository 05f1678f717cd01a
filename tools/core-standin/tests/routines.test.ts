import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  FamilyDashboard,
  ParentVerificationsRenderData,
  PersonalDashboard,
  RoutineInstance,
  RoutinesTodayRenderData,
  UiEvent,
  User,
} from "@pellora/contracts";
import WebSocket from "ws";

import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

// Monday 2 March 2026, 12:00 in Berlin: the morning routines are due, the evening ones hidden.
let clock = Date.parse("2026-03-02T11:00:00Z");
const TODAY = "2026-03-02";

async function uiClient(core: RunningStandin) {
  const ws = new WebSocket(`${core.wsUrl}/ws`);
  const events: UiEvent[] = [];
  ws.on("message", (data) => events.push(UiEvent.parse(JSON.parse(data.toString()))));
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  return { events, close: () => ws.close() };
}
const settle = () => new Promise((r) => setTimeout(r, 100));

describe("routines", () => {
  let core: RunningStandin;
  let tom: string;
  let mia: string;
  let anna: string;
  before(async () => {
    core = await startTestStandin({ now: () => clock });
    tom = await signIn(core, "user-tom", "2468");
    mia = await signIn(core, "user-mia");
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  const routine = (answer: { body: { data?: unknown } }) => RoutineInstance.parse(answer.body.data);
  const today = async (assigneeId: string) =>
    (await call(core, "GET", `/routines?date=${TODAY}&assigneeId=${assigneeId}`)).body.data as RoutineInstance[];
  const tick = (r: string, s: string, token?: string) =>
    call(core, "POST", `/routines/${r}/steps/${s}/complete`, { token });
  const untick = (r: string, s: string, token?: string) =>
    call(core, "DELETE", `/routines/${r}/steps/${s}/complete`, { token });

  it("makes each person's routines of the day from the templates, with their visibility", async () => {
    const mine = await today("user-tom");
    assert.deepEqual(
      mine.map((r) => [r.titleSnapshot, r.visibilityState, r.status]),
      [
        ["Morgenroutine", "active", "OPEN"],
        ["Abendroutine", "hidden", "OPEN"],
      ],
    );
    const mias = await today("user-mia");
    assert.equal(mias.find((r) => r.titleSnapshot === "Morgenroutine")!.visibilityState, "overdue");
    for (const r of [...mine, ...mias]) RoutineInstance.parse(r);
    // Asking again makes nothing twice.
    assert.equal((await today("user-tom")).length, 2);
  });

  it("ticks steps off with the completion rule: optional steps never hold a routine back", async () => {
    const [morning] = await today("user-tom");
    const [s1, s2, s3, optional] = morning!.steps;
    assert.equal(optional!.required, false);
    const events = await uiClient(core);
    try {
      const cases: [string, () => Promise<{ status: number; body: { data?: unknown } }>, string][] = [
        ["first step starts it", () => tick(morning!.id, s1!.id, tom), "IN_PROGRESS"],
        ["second step", () => tick(morning!.id, s2!.id, tom), "IN_PROGRESS"],
        ["taking one back", () => untick(morning!.id, s2!.id, tom), "IN_PROGRESS"],
        ["taking the last one back opens it", () => untick(morning!.id, s1!.id, tom), "OPEN"],
        ["again", () => tick(morning!.id, s1!.id, tom), "IN_PROGRESS"],
        ["again", () => tick(morning!.id, s2!.id, tom), "IN_PROGRESS"],
        ["the last required step completes it", () => tick(morning!.id, s3!.id, tom), "COMPLETED"],
        ["the optional step keeps it complete", () => tick(morning!.id, optional!.id, tom), "COMPLETED"],
      ];
      for (const [what, act, status] of cases) {
        const answer = await act();
        assert.equal(answer.status, 200, what);
        assert.equal(routine(answer).status, status, what);
      }
      const done = (await today("user-tom"))[0]!;
      assert.equal(done.completedBy, "user-tom");
      assert.notEqual(done.startedAt, null);
      await settle();
      const names = events.events.map((e) => e.name);
      assert.equal(names.filter((n) => n === "routine.started").length, 2);
      assert.equal(names.filter((n) => n === "routine.step.reopened").length, 2);
      assert.equal(names.filter((n) => n === "routine.completed").length, 1);
      assert.ok(names.includes("routine.step.completed"));
    } finally {
      events.close();
    }
  });

  it("refuses steps without a session, of another person's routine, twice, or unknown", async () => {
    const [morning] = await today("user-mia");
    const step = morning!.steps[0]!.id;
    const cases: [string, () => ReturnType<typeof tick>, number][] = [
      ["no session", () => tick(morning!.id, step), 401],
      ["a sibling", () => tick(morning!.id, step, tom), 403],
      ["unknown routine", () => tick("routine-nope", step, mia), 404],
      ["unknown step", () => tick(morning!.id, "step-nope", mia), 404],
      ["not yet done", () => untick(morning!.id, step, mia), 409],
    ];
    for (const [what, act, status] of cases) assert.equal((await act()).status, status, what);
    assert.equal((await tick(morning!.id, step, anna)).status, 200, "a parent may tick for a child");
    assert.equal((await tick(morning!.id, step, mia)).status, 409, "already done");
  });

  it("lists finished routines for a parent's confirmation and confirms only as the signed-in parent", async () => {
    const board = PersonalDashboard.parse((await call(core, "GET", "/dashboard/users/user-anna")).body.data);
    const widget = board.widgets!.find((w) => w.widgetType === "parent.verifications")!;
    const data = ParentVerificationsRenderData.parse(widget.renderData);
    const waiting = data.routines.find((r) => r.assigneeId === "user-tom")!;
    assert.equal(waiting.status, "COMPLETED");
    assert.ok(data.tasks.every((t) => t.status === "COMPLETED" && t.verificationRequired));

    const verify = (token: string | undefined, userId: string) =>
      call(core, "POST", `/routines/${waiting.id}/verify`, { token, body: { userId } });
    assert.equal((await verify(undefined, "user-anna")).status, 401);
    assert.equal((await verify(tom, "user-tom")).status, 403, "a child cannot confirm");
    assert.equal((await verify(anna, "user-ben")).status, 403, "the body must name the session's person");
    const events = await uiClient(core);
    try {
      const answer = await verify(anna, "user-anna");
      assert.equal(answer.status, 200);
      assert.deepEqual([routine(answer).status, routine(answer).verifiedBy], ["VERIFIED", "user-anna"]);
      await settle();
      assert.deepEqual(
        events.events.map((e) => e.name),
        ["routine.verified"],
      );
    } finally {
      events.close();
    }
    assert.equal((await verify(anna, "user-anna")).status, 409, "nothing left to confirm");
    assert.equal((await tick(waiting.id, waiting.steps[0]!.id, tom)).status, 409, "a confirmed routine is closed");
    const after = ParentVerificationsRenderData.parse(
      PersonalDashboard.parse((await call(core, "GET", "/dashboard/users/user-anna")).body.data).widgets!.find(
        (w) => w.widgetType === "parent.verifications",
      )!.renderData,
    );
    assert.ok(!after.routines.some((r) => r.id === waiting.id));
  });

  it("serves the routines widget's contents on the family and personal boards, with progress in steps", async () => {
    const home = FamilyDashboard.parse((await call(core, "GET", "/dashboard/family")).body.data);
    const data = RoutinesTodayRenderData.parse(
      home.widgets!.find((w) => w.widgetType === "routines.today")!.renderData,
    );
    assert.ok(data.routines.every((r) => r.visibilityState !== "hidden"));
    const steps = data.routines.flatMap((r) => r.steps);
    assert.deepEqual(data.progress, { completed: steps.filter((s) => s.completed).length, total: steps.length });

    const mine = PersonalDashboard.parse((await call(core, "GET", "/dashboard/users/user-tom")).body.data);
    assert.equal(mine.greeting, "Guten Tag");
    assert.ok(mine.routinesToday!.every((r) => r.assigneeId === "user-tom"));
    assert.deepEqual(
      mine.tomorrow!.routines.map((r) => r.titleSnapshot),
      ["Morgenroutine", "Abendroutine"],
    );
    assert.deepEqual(mine.summary!.routines, { completed: 1, total: 1 });
  });

  it("shows the evening routine once its time has come, and marks it late after its end", async () => {
    clock = Date.parse("2026-03-02T17:30:00Z"); // 18:30 in Berlin
    let evening = (await today("user-tom")).find((r) => r.titleSnapshot === "Abendroutine")!;
    assert.equal(evening.visibilityState, "active");
    clock = Date.parse("2026-03-02T19:45:00Z"); // 20:45
    evening = (await today("user-tom")).find((r) => r.titleSnapshot === "Abendroutine")!;
    assert.equal(evening.visibilityState, "overdue");
    clock = Date.parse("2026-03-02T11:00:00Z");
  });

  it("announces a new day's routines once, when they are made", async () => {
    const events = await uiClient(core);
    try {
      await call(core, "GET", "/routines?date=2026-03-04");
      await call(core, "GET", "/routines?date=2026-03-04");
      await settle();
      const made = events.events.filter((e) => e.name === "routine.instance.created");
      assert.equal(made.length, 1);
      assert.equal((made[0]!.payload as { routineIds: string[] }).routineIds.length, 5);
    } finally {
      events.close();
    }
  });
});

describe("profile settings", () => {
  let core: RunningStandin;
  const tokens: Record<string, string> = {};
  before(async () => {
    core = await startTestStandin();
    tokens.anna = await signIn(core, "user-anna", "1234");
    tokens.ben = await signIn(core, "user-ben", "5678");
    tokens.tom = await signIn(core, "user-tom", "2468");
    tokens.mia = await signIn(core, "user-mia");
  });
  after(() => core.close());

  const presentation = { avatar: "07v0050547052a3", color: "#7c3aed", theme: "DARK", backgroundColor: "#0f172a" };

  it("lets a person change their own look, or a parent anybody's, with the right", async () => {
    const cases: [string, string | undefined, string, number][] = [
      ["no session", undefined, "user-tom", 401],
      ["own page", "tom", "user-tom", 200],
      ["own page, with the right", "mia", "user-mia", 200],
      ["a sibling's page", "tom", "user-mia", 403],
      ["a parent with the right", "ben", "user-mia", 200],
      ["an admin parent", "anna", "user-ben", 200],
      ["nobody", "anna", "user-nobody", 404],
    ];
    for (const [what, who, id, status] of cases) {
      const answer = await call(core, "PATCH", `/users/${id}/presentation`, {
        token: who && tokens[who],
        body: presentation,
      });
      assert.equal(answer.status, status, what);
      if (status === 200) assert.deepEqual(User.parse(answer.body.data).color, "#7c3aed");
    }
    const profiles = (await call(core, "GET", "/profiles")).body.data as { id: string; avatar: string }[];
    assert.equal(profiles.find((p) => p.id === "user-tom")!.avatar, "07v0050547052a3");
  });

  it("refuses a look with other fields or values that are no colour or avatar", async () => {
    for (const body of [
      { ...presentation, role: "PARENT" },
      { color: "red" },
      { backgroundColor: "#12345" },
      { avatar: "../../etc" },
      { theme: "NEON" },
    ]) {
      const answer = await call(core, "PATCH", "/users/user-tom/presentation", { token: tokens.tom, body });
      assert.equal(answer.status, 400, JSON.stringify(body));
    }
  });

  it("sets, changes and removes a PIN with the PIN right, announcing each change", async () => {
    const events = await uiClient(core);
    const pin = (who: string | undefined, id: string, value: string | null) =>
      call(core, "PATCH", `/users/${id}/pin`, { token: who && tokens[who], body: { pin: value } });
    try {
      const cases: [string, () => ReturnType<typeof pin>, number, boolean | null][] = [
        ["own new PIN", () => pin("tom", "user-tom", "97531"), 200, true],
        ["too short", () => pin("tom", "user-tom", "123"), 400, null],
        ["letters", () => pin("tom", "user-tom", "12a4"), 400, null],
        ["no right (profile.manage only)", () => pin("mia", "user-mia", "1111"), 403, null],
        ["a parent without the PIN right", () => pin("ben", "user-mia", "1111"), 403, null],
        ["an admin parent sets a child's", () => pin("anna", "user-mia", "1111"), 200, true],
        ["own removal", () => pin("tom", "user-tom", null), 200, false],
        ["a parent's PIN stays", () => pin("anna", "user-anna", null), 409, null],
      ];
      for (const [what, act, status, configured] of cases) {
        const answer = await act();
        assert.equal(answer.status, status, what);
        if (configured !== null) assert.equal(User.parse(answer.body.data).pinConfigured, configured, what);
        assert.ok(!JSON.stringify(answer.body).includes("97531"), "the PIN never comes back");
      }
      // Mia now signs in with the PIN a parent gave her.
      const login = await call(core, "POST", "/auth/session/pin", { body: { userId: "user-mia", pin: "1111" } });
      assert.equal((login.body.data as { authenticated: boolean }).authenticated, true);
      await settle();
      assert.equal(events.events.filter((e) => e.name === "user.updated").length, 3);
    } finally {
      events.close();
    }
  });
});
