import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { DashboardLayout, FamilyDashboard, WIDGET_TITLE_MAX, WidgetCatalogItem } from "@pellora/contracts";
import WebSocket from "ws";

import { MAX_BOARD_WIDGETS } from "../src/routes/board";
import { type RunningStandin, startStandin } from "../src/server";

describe("boards", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startStandin({
      port: 0,
      portMode: "ephemeral",
      visionSecret: null,
      staticDir: null,
      log: () => undefined,
    });
  });
  after(() => core.close());

  const call = async (method: string, path: string, token: string | null, body?: unknown) => {
    const res = await fetch(`${core.httpUrl}/api/v1${path}`, {
      method,
      headers: { "content-type": "application/json", ...(token ? { "x-session-token": token } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return {
      status: res.status,
      body: (await res.json()) as { data: unknown; error?: { code: string; message: string } },
    };
  };
  const login = async (userId: string, pin?: string) =>
    ((await call("POST", "/auth/session/pin", null, { userId, pin })).body.data as { sessionToken: string })
      .sessionToken;
  const family = { type: "FAMILY" };
  const layout = (answer: { body: { data: unknown } }) => DashboardLayout.parse(answer.body.data);
  // The widgets' contents are computed on every request; the layout is what these tests compare.
  const withoutContent = (widgets: readonly { renderData: unknown }[]) =>
    widgets.map(({ renderData: _content, ...widget }) => widget);

  it("serves the published boards and the catalogue of all sixteen types", async () => {
    const home = FamilyDashboard.parse((await call("GET", "/dashboard/family", null)).body.data);
    assert.deepEqual(
      home.widgets!.map((w) => w.widgetType),
      [
        "tasks.today",
        "routines.today",
        "notes.board",
        "weather.today-hourly",
        "calendar.agenda",
        "weather.multi-day",
        "weather.daily-advice",
        "weather.rain-radar",
        "football.matches",
        "stars.summary",
        "timetable.view",
        "library.loans",
        "canteen.pca",
        "timetable.webuntis",
        "calendar.view",
      ],
    );
    const mia = (await call("GET", "/dashboard/users/user-mia", null)).body.data as {
      widgets: { widgetType: string }[];
    };
    assert.deepEqual(
      mia.widgets.map((w) => w.widgetType),
      ["tasks.today", "routines.today", "stars.summary", "timetable.view", "library.loans", "canteen.pca"],
    );
    const catalog = (await call("GET", "/widgets/catalog", null)).body.data as unknown[];
    assert.equal(catalog.length, 16);
    for (const item of catalog) WidgetCatalogItem.parse(item);
  });

  it("lets only those with the right edit a board", async () => {
    const child = await login("user-mia");
    const cases: [string, string | null, unknown, number][] = [
      ["no session", null, family, 401],
      ["unknown session", "forged", family, 401],
      ["a child on the family board", child, family, 403],
      ["a child on her own board without the right", child, { type: "USER", userId: "user-mia" }, 403],
      ["a scope that is none", await login("user-anna", "1234"), { type: "SCHOOL" }, 400],
      ["an unknown person's board", await login("user-anna", "1234"), { type: "USER", userId: "nobody" }, 404],
    ];
    for (const [name, token, scope, status] of cases) {
      assert.equal((await call("POST", "/dashboard-layouts/edit", token, scope)).status, status, name);
    }
  });

  it("edits a draft and publishes it for everybody, with an event on /ws", async () => {
    const token = await login("user-anna", "1234");
    const published = FamilyDashboard.parse((await call("GET", "/dashboard/family", null)).body.data).widgets!;

    const draft = layout(await call("POST", "/dashboard-layouts/edit", token, family));
    assert.equal(draft.status, "DRAFT");
    assert.deepEqual(
      draft.widgets.map((w) => w.id),
      published.map((w) => w.id),
    );
    // Starting again keeps the same draft.
    assert.equal(layout(await call("POST", "/dashboard-layouts/edit", token, family)).id, draft.id);

    const added = layout(
      await call("POST", "/dashboard-layouts/widgets", token, {
        scope: family,
        widget: { widgetType: "stars.summary" },
      }),
    );
    const star = added.widgets.at(-1)!;
    const bottom = Math.max(...published.map((w) => w.position.y + w.position.h));
    assert.equal(star.widgetType, "stars.summary");
    assert.equal(star.position.y, bottom);

    const first = published[0]!;
    const moved = layout(
      await call("PUT", `/widgets/${first.id}/position`, token, {
        position: { ...first.position, y: 0, h: first.position.h + 2 },
      }),
    );
    const positions = new Map(moved.widgets.map((w) => [w.id, w.position]));
    assert.equal(positions.get(first.id)!.h, first.position.h + 2);
    const second = published[1]!;
    assert.ok(positions.get(second.id)!.y >= first.position.h + 2, "the widget below moved down");

    layout(await call("PATCH", `/widgets/${star.id}`, token, { title: "Unsere Sterne" }));
    assert.equal((await call("PATCH", `/widgets/${star.id}`, token, { title: "  " })).status, 400);
    const refusals: [string, string, RegExp][] = [
      ["a title of 900,000 characters", "x".repeat(900_000), /zu lang/],
      ["a title one character too long", "x".repeat(WIDGET_TITLE_MAX + 1), /zu lang/],
      ["a title turned around", "Sterne\u202e", /unsichtbaren Zeichen/],
      ["a title with a zero-width space", "Ster\u200bne", /unsichtbaren Zeichen/],
    ];
    for (const [what, title, message] of refusals) {
      const answer = await call("PATCH", `/widgets/${star.id}`, token, { title });
      assert.equal(answer.status, 400, what);
      assert.match(answer.body.error!.message, message, what);
    }
    layout(await call("DELETE", `/widgets/${published.at(-1)!.id}`, token));

    // Nothing shows before publishing.
    // (The content of a widget is made anew for every answer; the board itself must not change.)
    const before = FamilyDashboard.parse((await call("GET", "/dashboard/family", null)).body.data).widgets!;
    assert.deepEqual(withoutContent(before), withoutContent(published));

    const events: { name: string; familyId: string }[] = [];
    const ws = new WebSocket(`${core.wsUrl}/ws`);
    await new Promise((resolve) => ws.on("open", resolve));
    ws.on("message", (data) => events.push(JSON.parse(String(data)) as { name: string; familyId: string }));

    const live = layout(await call("POST", "/dashboard-layouts/publish", token, family));
    assert.equal(live.status, "PUBLISHED");
    assert.ok(live.publishedAt);
    const after = FamilyDashboard.parse((await call("GET", "/dashboard/family", null)).body.data).widgets!;
    assert.deepEqual(after.map((w) => w.title).slice(-1), ["Unsere Sterne"]);
    assert.equal(after.length, published.length);
    assert.equal((await call("GET", "/dashboard-layouts?scopeType=FAMILY&status=DRAFT", token)).status, 409);

    for (let i = 0; i < 50 && events.length === 0; i += 1) await new Promise((r) => setTimeout(r, 10));
    ws.close();
    assert.equal(events[0]?.name, "dashboard.layout.published");
    assert.equal(events[0]?.familyId, "family-demo");
  });

  it("discards a draft and keeps the published board", async () => {
    const token = await login("user-ben", "5678");
    const scope = { type: "USER", userId: "user-tom" };
    const published = layout(await call("GET", "/dashboard-layouts?scopeType=USER&userId=user-tom", null));
    const draft = layout(await call("POST", "/dashboard-layouts/edit", token, scope));
    await call("DELETE", `/widgets/${draft.widgets[0]!.id}`, token);
    const kept = layout(await call("DELETE", "/dashboard-layouts/draft", token, scope));
    assert.deepEqual(
      { ...kept, widgets: withoutContent(kept.widgets) },
      { ...published, widgets: withoutContent(published.widgets) },
    );
    assert.equal((await call("DELETE", `/widgets/${draft.widgets[1]!.id}`, token)).status, 404);
  });

  it("takes widgets into a draft up to the bound of a board; removing one makes room", async () => {
    const token = await login("user-anna", "1234");
    const add = () =>
      call("POST", "/dashboard-layouts/widgets", token, { scope: family, widget: { widgetType: "stars.summary" } });
    const draft = layout(await call("POST", "/dashboard-layouts/edit", token, family));
    for (let count = draft.widgets.length; count < MAX_BOARD_WIDGETS; count++) {
      assert.equal((await add()).status, 200);
    }
    const refused = await add();
    assert.equal(refused.status, 409);
    assert.equal(refused.body.error?.code, "DASHBOARD_FULL");
    assert.match(refused.body.error!.message, /Dashboard ist voll/);
    const full = layout(await call("GET", "/dashboard-layouts?scopeType=FAMILY&status=DRAFT", token));
    assert.equal(full.widgets.length, MAX_BOARD_WIDGETS);
    await call("DELETE", `/widgets/${full.widgets.at(-1)!.id}`, token);
    assert.equal((await add()).status, 200);
    await call("DELETE", "/dashboard-layouts/draft", token, family);
  });
});
