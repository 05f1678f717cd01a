import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";

import { type Calendar, type CalendarEvent, type Task, TasksTodayRenderData } from "@pellora/contracts";
import WebSocket from "ws";

import { tasksTodayRenderData } from "../src/routes/tasks";
import { demoFamily } from "../src/seed";
import { type RunningStandin, startStandin } from "../src/server";

let core: RunningStandin;

before(async () => {
  core = await startStandin({ port: 0, portMode: "ephemeral", visionSecret: null, staticDir: null, log: () => {} });
});
after(() => core.close());
// Every case starts from the demo family as it is at start.
beforeEach(() => {
  core.state.data = demoFamily();
  core.state.sessions.expireAll();
});

async function call(method: string, path: string, token?: string | null, body?: unknown) {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (token) headers["x-session-token"] = token;
  const res = await fetch(`${core.httpUrl}/api/v1${path}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return {
    status: res.status,
    body: (await res.json()) as { data?: unknown; error?: { code: string; message: string } },
  };
}

async function login(userId: string, pin?: string): Promise<string> {
  const { body } = await call("POST", "/auth/session/pin", null, { userId, pin });
  return (body.data as { sessionToken: string }).sessionToken;
}

const taskNamed = (title: string) => core.state.data.tasks.find((t) => t.titleSnapshot === title)!;
const starsOf = (userId: string) => core.state.data.members.find((m) => m.user.id === userId)!.starTotal;

describe("tasks", () => {
  it("today's list of the family and of one child, with progress", () => {
    // Late enough in the day that every task of the demo is visible.
    const afternoon = new Date(Date.parse(core.state.data.tasks[0]!.startsAt!) + 8 * 3600_000);
    const family = TasksTodayRenderData.parse(tasksTodayRenderData(core.state, null, afternoon));
    assert.equal(family.tasks.length, 7);
    assert.deepEqual(family.progress, { completed: 3, total: 7 });
    const mia = tasksTodayRenderData(core.state, "user-mia", afternoon);
    assert.deepEqual(
      mia.tasks.map((t) => t.titleSnapshot),
      ["Zimmer aufräumen", "Blumen gießen", "Tisch decken", "Spülmaschine ausräumen", "Hamster füttern"],
    );
  });

  it("lists by status and person, and refuses an unknown status", async () => {
    const open = await call("GET", "/tasks?status=OPEN&assigneeId=user-tom");
    assert.deepEqual(
      (open.body.data as Task[]).map((t) => t.titleSnapshot),
      ["Hausaufgaben machen", "Spülmaschine ausräumen", "Hamster füttern"],
    );
    assert.equal((await call("GET", "/tasks?status=DONE")).status, 400);
  });

  it("a child completes, takes back and completes again; a parent confirms with stars", async () => {
    const mia = await login("user-mia");
    const anna = await login("user-anna", "1234");
    const room = taskNamed("Zimmer aufräumen");
    const before = starsOf("user-mia");

    const done = await call("POST", `/tasks/${room.id}/complete`, mia);
    assert.equal(done.status, 200);
    assert.equal((done.body.data as Task).status, "COMPLETED");
    assert.equal((await call("POST", `/tasks/${room.id}/complete`, mia)).status, 409);
    assert.equal(((await call("DELETE", `/tasks/${room.id}/complete`, mia)).body.data as Task).status, "OPEN");
    await call("POST", `/tasks/${room.id}/complete`, mia);

    assert.equal((await call("POST", `/tasks/${room.id}/verify`, mia, { stars: 3 })).status, 403);
    const verified = await call("POST", `/tasks/${room.id}/verify`, anna, { stars: 3 });
    assert.equal(verified.status, 200);
    assert.deepEqual(
      { status: (verified.body.data as Task).status, stars: (verified.body.data as Task).stars },
      { status: "VERIFIED", stars: 3 },
    );
    assert.equal(starsOf("user-mia"), before + 3);
    assert.equal((await call("POST", `/tasks/${room.id}/verify`, anna, { stars: 1 })).status, 409);
  });

  it("refuses without a session, for somebody else's task, and without the right", async () => {
    const homework = taskNamed("Hausaufgaben machen");
    const unauth = await call("POST", `/tasks/${homework.id}/complete`);
    assert.deepEqual([unauth.status, unauth.body.error?.code], [401, "UNAUTHORIZED"]);
    assert.equal((await call("POST", `/tasks/${homework.id}/complete`, await login("user-mia"))).status, 403);
    // Ben is a parent without "task.complete".
    assert.equal((await call("POST", `/tasks/${homework.id}/complete`, await login("user-ben", "5678"))).status, 403);
    assert.equal(homework.status, "OPEN");
  });

  it("the first child to grab a task gets it", async () => {
    const dishes = taskNamed("Spülmaschine ausräumen");
    const grabbed = await call("POST", `/tasks/${dishes.id}/claim`, await login("user-tom", "2468"));
    assert.equal((grabbed.body.data as Task).assigneeId, "user-tom");
    const late = await call("POST", `/tasks/${dishes.id}/claim`, await login("user-mia"));
    assert.deepEqual([late.status, late.body.error?.message], [409, "Diese Aufgabe hat schon jemand geschnappt."]);
  });

  it("a child creates an own task and confirms it without stars", async () => {
    const tom = await login("user-tom", "2468");
    const created = await call("POST", "/tasks", tom, {
      title: "  Fahrrad putzen ",
      description: null,
      assigneeId: "user-tom",
      assigneeIds: ["user-tom"],
      dueAt: null,
      verificationRequired: true,
      stars: 0,
    });
    assert.equal(created.status, 200);
    const task = created.body.data as Task;
    assert.equal(task.titleSnapshot, "Fahrrad putzen");
    assert.equal(task.createdBy, "user-tom");
    await call("POST", `/tasks/${task.id}/complete`, tom);
    assert.equal((await call("POST", `/tasks/${task.id}/verify`, tom, { stars: 3 })).status, 403);
    assert.equal(((await call("POST", `/tasks/${task.id}/verify`, tom, {})).body.data as Task).status, "VERIFIED");

    const forSister = await call("POST", "/tasks", tom, { title: "Für Mia", assigneeId: "user-mia" });
    assert.equal(forSister.status, 403);
    const nobody = await call("POST", "/tasks", tom, { title: "Niemand" });
    assert.equal(nobody.status, 400);
  });

  it("a child's own task with stars counts them only after a parent's confirmation", async () => {
    const mia = await login("user-mia");
    const before = starsOf("user-mia");
    const created = await call("POST", "/tasks", mia, {
      title: "Zimmer aufräumen",
      assigneeId: "user-mia",
      verificationRequired: false,
      stars: 3,
    });
    assert.equal(created.status, 200);
    const task = created.body.data as Task;
    assert.equal(task.verificationRequired, true);
    const done = await call("POST", `/tasks/${task.id}/complete`, mia);
    assert.equal((done.body.data as Task).status, "COMPLETED");
    assert.equal(starsOf("user-mia"), before);
    const anna = await login("user-anna", "1234");
    assert.equal((await call("POST", `/tasks/${task.id}/verify`, anna, {})).status, 200);
    assert.equal(starsOf("user-mia"), before + 3);
  });

  it("a task a parent creates keeps its own choice of confirmation", async () => {
    const anna = await login("user-anna", "1234");
    const created = await call("POST", "/tasks", anna, {
      title: "Müll rausbringen",
      assigneeId: "user-tom",
      verificationRequired: false,
      stars: 2,
    });
    assert.equal((created.body.data as Task).verificationRequired, false);
  });

  it("a child confirms only a task he made himself: one a parent gave him waits for a parent", async () => {
    const anna = await login("user-anna", "1234");
    const tom = await login("user-tom", "2468");
    const given = await call("POST", "/tasks", anna, { title: "Keller fegen", assigneeId: "user-tom", stars: 2 });
    assert.equal((given.body.data as Task).createdBy, "user-anna");
    await call("POST", `/tasks/${(given.body.data as Task).id}/complete`, tom);
    const before = starsOf("user-tom");
    // The demo's "Müll rausbringen" is a parent's task for Tom that already waits.
    for (const task of [taskNamed("Müll rausbringen"), given.body.data as Task]) {
      const refused = await call("POST", `/tasks/${task.id}/verify`, tom, {});
      assert.equal(refused.status, 403, task.titleSnapshot);
      assert.equal(refused.body.error?.code, "FORBIDDEN");
      assert.equal(typeof refused.body.error?.message, "string");
      assert.equal(taskNamed(task.titleSnapshot).status, "COMPLETED");
    }
    assert.equal(starsOf("user-tom"), before);
    const confirmed = await call("POST", `/tasks/${taskNamed("Keller fegen").id}/verify`, anna, {});
    assert.equal((confirmed.body.data as Task).status, "VERIFIED");
    assert.equal(starsOf("user-tom"), before + 2);
  });

  it("a task created, deleted and created again within one millisecond gets a new id", async () => {
    const anna = await login("user-anna", "1234");
    const input = { title: "Blumen gießen", assigneeId: "user-mia", stars: 1 };
    const realNow = Date.now;
    const frozen = realNow();
    Date.now = () => frozen;
    try {
      const first = (await call("POST", "/tasks", anna, input)).body.data as Task;
      assert.equal((await call("DELETE", `/tasks/${first.id}`, anna)).status, 200);
      const second = (await call("POST", "/tasks", anna, input)).body.data as Task;
      assert.notEqual(second.id, first.id);
    } finally {
      Date.now = realNow;
    }
  });

  it("only a parent deletes", async () => {
    const trash = taskNamed("Müll rausbringen");
    assert.equal((await call("DELETE", `/tasks/${trash.id}`, await login("user-tom", "2468"))).status, 403);
    assert.equal((await call("DELETE", `/tasks/${trash.id}`, await login("user-anna", "1234"))).status, 200);
    assert.equal((await call("GET", `/tasks/${trash.id}`)).status, 404);
  });

  it("a change reaches the page's socket", async () => {
    const socket = new WebSocket(`${core.wsUrl}/ws`);
    await new Promise((resolve) => socket.once("open", resolve));
    const message = new Promise<{ name: string; actorUserId: string; familyId: string }>((resolve) =>
      socket.once("message", (data) => resolve(JSON.parse(String(data)))),
    );
    await call("POST", `/tasks/${taskNamed("Zimmer aufräumen").id}/complete`, await login("user-mia"));
    assert.deepEqual(await message, {
      ...(await message),
      name: "task.completed",
      actorUserId: "user-mia",
      familyId: "family-demo",
    });
    socket.close();
  });
});

describe("calendars and events", () => {
  const calendar = (id: string) => core.state.data.calendars.find((c) => c.id === id)!;
  const event = (fields: Record<string, unknown> = {}) => ({
    title: "Zahnarzt",
    startAt: "2026-03-04T10:00:00+01:00",
    endAt: "2026-03-04T11:00:00+01:00",
    calendarId: "cal-childA",
    ...fields,
  });

  it("lists calendars with their rights and the events of a period", async () => {
    const calendars = (await call("GET", "/calendars")).body.data as Calendar[];
    assert.deepEqual(
      calendars.map((c) => c.name),
      ["Familie", "Anna", "Ben", "Mia", "Tom", "Schule", "Arbeit (Google)"],
    );
    assert.deepEqual(
      calendar("cal-childA").access.find((a) => a.userId === "user-mia"),
      {
        id: "acc-childA-user-mia",
        calendarId: "cal-childA",
        userId: "user-mia",
        canView: true,
        canCreate: true,
        canEdit: true,
        canDelete: true,
      },
    );
    const events = core.state.data.events;
    const week = events.filter((e) => e.title === "Projekttag im Büro")[0]!;
    const from = new Date(Date.parse(week.startAt) - 3600_000).toISOString();
    const to = new Date(Date.parse(week.startAt) + 7 * 86400_000).toISOString();
    const listed = (await call("GET", `/calendar/events?from=${from}&to=${to}`)).body.data as CalendarEvent[];
    assert.ok(listed.length >= 28, `${listed.length} events`);
    assert.ok(listed.every((e, i) => i === 0 || Date.parse(listed[i - 1]!.startAt) <= Date.parse(e.startAt)));
    const family = (await call("GET", `/calendar/events?from=${from}&to=${to}&familyOnly=true`)).body
      .data as CalendarEvent[];
    assert.deepEqual([...new Set(family.map((e) => e.calendar.name))].sort(), ["Familie", "Schule"]);
    const limited = (await call("GET", `/calendar/events?calendarId=cal-childB&limit=3`)).body.data as CalendarEvent[];
    assert.equal(limited.length, 3);
    assert.ok(limited.every((e) => e.calendarId === "cal-childB"));
    assert.equal((await call("GET", "/calendar/events?from=gestern")).status, 400);
  });

  it("changes follow the rights of the calendar", async () => {
    const mia = await login("user-mia");
    const cases: [string, Record<string, unknown>, string | null, number, string?][] = [
      ["own calendar", {}, mia, 200],
      ["no session", {}, null, 401, "UNAUTHORIZED"],
      ["a parent's calendar", { calendarId: "cal-parentA" }, mia, 403, "FORBIDDEN"],
      ["the read-only school calendar", { calendarId: "cal-school" }, mia, 403, "CALENDAR_READ_ONLY"],
      ["an end before the start", { endAt: "2026-03-04T09:00:00+01:00" }, mia, 400, "VALIDATION_ERROR"],
      ["an unknown calendar", { calendarId: "cal-x" }, mia, 404, "NOT_FOUND"],
    ];
    for (const [name, fields, token, status, code] of cases) {
      const res = await call("POST", "/calendar/events", token, event(fields));
      assert.equal(res.status, status, name);
      if (code) assert.equal(res.body.error?.code, code, name);
    }
  });

  it("a parent grants a child a right, and the child uses it", async () => {
    const anna = await login("user-anna", "1234");
    const mia = await login("user-mia");
    assert.equal((await call("PUT", "/calendars/cal-parentA/access", mia, [])).status, 403);
    const granted = await call("PUT", "/calendars/cal-parentA/access", anna, [
      { userId: "user-mia", canView: true, canCreate: true, canEdit: false, canDelete: false },
    ]);
    assert.equal(granted.status, 200);
    const created = await call(
      "POST",
      "/calendar/events",
      mia,
      event({ calendarId: "cal-parentA", participantUserIds: ["user-mia"] }),
    );
    assert.equal(created.status, 200);
    const id = (created.body.data as CalendarEvent).id;
    assert.equal((await call("PATCH", `/calendar/events/${id}`, mia, { title: "Neu" })).status, 403);
    const renamed = await call("PATCH", `/calendar/events/${id}`, anna, {
      title: "Neu",
      endAt: "2026-03-04T12:00:00+01:00",
    });
    assert.deepEqual(
      [(renamed.body.data as CalendarEvent).title, (renamed.body.data as CalendarEvent).version],
      ["Neu", 2],
    );
    assert.equal((await call("DELETE", `/calendar/events/${id}?recurrenceEditScope=ALL`, anna)).status, 400);
    assert.equal((await call("DELETE", `/calendar/events/${id}?recurrenceEditScope=THIS_INSTANCE`, anna)).status, 200);
  });

  it("a renamed calendar is renamed in its events too; a deleted one takes its events along", async () => {
    const anna = await login("user-anna", "1234");
    await call("PATCH", "/calendars/cal-childB", anna, { name: "Tom (Sport)", color: "#123456" });
    const tomEvents = core.state.data.events.filter((e) => e.calendarId === "cal-childB");
    assert.ok(tomEvents.length > 0 && tomEvents.every((e) => e.calendar.name === "Tom (Sport)"));
    assert.equal((await call("DELETE", "/calendars/cal-childB", anna)).status, 200);
    assert.equal(core.state.data.events.filter((e) => e.calendarId === "cal-childB").length, 0);
  });
});

describe("boards on the family's clock", () => {
  // 01:42 in Berlin: the demo's tasks are visible from 07:00.
  let clock = Date.parse("2026-03-02T00:42:00Z");
  let standin: RunningStandin;
  before(async () => {
    standin = await startStandin({
      port: 0,
      portMode: "ephemeral",
      visionSecret: null,
      staticDir: null,
      log: () => {},
      now: () => clock,
    });
    standin.state.data = demoFamily(new Date(clock));
  });
  after(() => standin.close());

  const shown = async (path: string) => {
    const res = await fetch(`${standin.httpUrl}/api/v1${path}`);
    const board = (await res.json()) as { data: { widgets: { widgetType: string; renderData: unknown }[] } };
    const widget = board.data.widgets.find((w) => w.widgetType === "tasks.today")!;
    return TasksTodayRenderData.parse(widget.renderData);
  };

  it("hide tasks with a visibility time until that time on the family's clock", async () => {
    const boards = ["/dashboard/family", "/dashboard/users/user-mia"];
    const later = standin.state.data.tasks.filter((t) => t.startsAt !== null).map((t) => t.titleSnapshot);
    assert.deepEqual(later, ["Zimmer aufräumen", "Hamster füttern"]);
    for (const path of boards) {
      const night = await shown(path);
      const titles = night.tasks.map((t) => t.titleSnapshot);
      assert.ok(titles.length > 0, path);
      assert.ok(!titles.some((t) => later.includes(t)), `${path}: ${titles.join(", ")}`);
      assert.equal(night.progress.total, titles.length, path);
    }
    clock = Date.parse("2026-03-02T06:00:00Z"); // 07:00 in Berlin
    for (const path of boards) {
      const titles = (await shown(path)).tasks.map((t) => t.titleSnapshot);
      assert.ok(
        later.every((t) => titles.includes(t)),
        `${path}: ${titles.join(", ")}`,
      );
    }
  });

  it("date a person's board by the family's day, not the machine's", async () => {
    clock = Date.parse("2026-03-02T23:30:00Z"); // 00:30 on 3 March in Berlin
    const res = await fetch(`${standin.httpUrl}/api/v1/dashboard/users/user-mia`);
    const board = (await res.json()) as { data: { date: string } };
    assert.equal(board.data.date, "2026-03-03");
  });
});
