import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  DailyAdviceRenderData,
  FamilyDashboard,
  FootballMatchDay,
  FootballRenderData,
  NoteBoardItem,
  NotesBoardRenderData,
  RainRadarRenderData,
  StarsSummaryRenderData,
  WeatherRenderData,
} from "@pellora/contracts";

import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

describe("information widgets", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin({ testControl: true });
  });
  after(() => core.close());

  const familyWidgets = async () =>
    FamilyDashboard.parse((await call(core, "GET", "/dashboard/family")).body.data).widgets!;
  const renderDataOf = async (type: string) => (await familyWidgets()).find((w) => w.widgetType === type)!.renderData;

  it("gives each widget on the family board render data that matches its record", async () => {
    const records = {
      "weather.today-hourly": WeatherRenderData,
      "weather.multi-day": WeatherRenderData,
      "weather.daily-advice": DailyAdviceRenderData,
      "weather.rain-radar": RainRadarRenderData,
      "football.matches": FootballRenderData,
      "notes.board": NotesBoardRenderData,
      "stars.summary": StarsSummaryRenderData,
    } as const;
    for (const [type, record] of Object.entries(records)) {
      const data = await renderDataOf(type);
      const parsed = record.safeParse(data);
      assert.ok(parsed.success, `${type}: ${parsed.success ? "" : parsed.error.message}`);
    }
    const weather = WeatherRenderData.parse(await renderDataOf("weather.today-hourly"));
    assert.equal(weather.todayHourly.length, 12);
    assert.equal(WeatherRenderData.parse(await renderDataOf("weather.multi-day")).nextDays.length, 5);
  });

  it("names only its own loopback address for the radar's images, and no base map (the front end's own)", async () => {
    const raw = (await renderDataOf("weather.rain-radar")) as Record<string, unknown>;
    assert.equal("tileUrl" in raw, false);
    const radar = RainRadarRenderData.parse(raw);
    assert.equal(new URL(radar.wmsUrl).origin, core.httpUrl);
    assert.equal(radar.times.length, 12);
    assert.equal(radar.times.indexOf(radar.defaultTime!), 9);
  });

  it("ranks the stars of the week from confirmed tasks", async () => {
    const stars = StarsSummaryRenderData.parse(await renderDataOf("stars.summary"));
    const [first] = stars.people;
    assert.equal(first!.id, "user-mia");
    assert.equal(first!.weekStars, 1);
    assert.deepEqual(
      first!.weekEntries.map((e) => e.sourceTitle),
      ["Tisch decken"],
    );
    assert.match(stars.weekStart, /^\d{4}-\d{2}-\d{2}$/);
  });

  it("counts each person's stars once: the widget's total is the tile's", async () => {
    const totals = async () => {
      const stars = StarsSummaryRenderData.parse(await renderDataOf("stars.summary"));
      const tiles = (await call(core, "GET", "/profiles")).body.data as { id: string; starTotal: number }[];
      return stars.people.map((p) => [p.id, p.totalStars, tiles.find((t) => t.id === p.id)!.starTotal]);
    };
    for (const [id, widget, tile] of await totals()) assert.equal(widget, tile, String(id));
    // A star confirmed now shows on both once.
    const anna = await signIn(core, "user-anna", "1234");
    const task = core.state.data.tasks.find((t) => t.titleSnapshot === "Müll rausbringen")!;
    assert.equal(
      (await call(core, "POST", `/tasks/${task.id}/verify`, { token: anna, body: { stars: 2 } })).status,
      200,
    );
    for (const [id, widget, tile] of await totals()) assert.equal(widget, tile, String(id));
  });

  it("the family board's notes take notes without a session, so the children can pin theirs", async () => {
    const notes = (await familyWidgets()).find((w) => w.widgetType === "notes.board")!;
    assert.equal(notes.settings.allowAnonymous, true);
    const pinned = await call(core, "POST", "/note-boards/default/items", { body: { text: "Mia war hier" } });
    assert.equal(pinned.status, 200);
  });

  describe("notes", () => {
    const notes = async () =>
      ((await call(core, "GET", "/note-boards/default/items")).body.data as unknown[]).map((n) =>
        NoteBoardItem.parse(n),
      );

    it("pins a trimmed note without a login and refuses blank or long texts", async () => {
      const made = await call(core, "POST", "/note-boards/default/items", { body: { text: "  Brot holen  " } });
      assert.equal(made.status, 200);
      const item = NoteBoardItem.parse(made.body.data);
      assert.equal(item.text, "Brot holen");
      assert.equal(item.createdByUserId, null);
      for (const text of ["   ", "x".repeat(181)]) {
        const refused = await call(core, "POST", "/note-boards/default/items", { body: { text } });
        assert.equal(refused.status, 400, text);
      }
      const colour = await call(core, "POST", "/note-boards/default/items", { body: { text: "a", color: "PINK" } });
      assert.equal(colour.status, 400);
    });

    it("lets a note be changed by its author, by anyone when it has none, and by a moderator", async () => {
      const mia = await signIn(core, "user-mia");
      const anna = await signIn(core, "user-anna", "1234");
      const cases: [string, string, string | undefined, number][] = [
        ["anyone, a note without author", "note-4", undefined, 200],
        ["no session, Anna's note", "note-1", undefined, 403],
        ["Mia, Anna's note", "note-1", mia, 403],
        ["Mia, her own note", "note-3", mia, 200],
        ["Anna as moderator, Mia's note", "note-3", anna, 200],
        ["an unknown note", "note-x", anna, 404],
      ];
      for (const [name, id, token, status] of cases) {
        const answer = await call(core, "PATCH", `/note-board-items/${id}`, { token, body: { text: `Neu ${name}` } });
        assert.equal(answer.status, status, name);
      }
    });

    it("archives and deletes only with the right to manage the board", async () => {
      const mia = await signIn(core, "user-mia");
      const anna = await signIn(core, "user-anna", "1234");
      assert.equal((await call(core, "POST", "/note-board-items/note-2/archive")).status, 401);
      assert.equal((await call(core, "POST", "/note-board-items/note-2/archive", { token: mia })).status, 403);
      assert.equal((await call(core, "DELETE", "/note-board-items/note-2", { token: mia })).status, 403);
      const archived = await call(core, "POST", "/note-board-items/note-2/archive", { token: anna });
      assert.equal(NoteBoardItem.parse(archived.body.data).status, "ARCHIVED");
      assert.equal((await call(core, "DELETE", "/note-board-items/note-1", { token: anna })).status, 200);
      const left = (await notes()).map((n) => n.id);
      assert.ok(!left.includes("note-1") && !left.includes("note-2"));
      assert.ok(left.includes("note-3"));
    });
  });

  describe("football", () => {
    const control = (body: unknown) =>
      fetch(`${core.httpUrl}/__standin/football-quota`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify(body),
      });

    it("answers a day's matches and refuses a missing date", async () => {
      const radar = FootballRenderData.parse(await renderDataOf("football.matches"));
      const day = await call(core, "GET", `/football/matches?date=${radar.date}`);
      assert.equal(FootballMatchDay.parse(day.body.data).matches.length, 4);
      const empty = FootballMatchDay.parse((await call(core, "GET", "/football/matches?date=2001-01-01")).body.data);
      assert.deepEqual([empty.matches.length, empty.meta.source], [0, "NONE"]);
      assert.equal((await call(core, "GET", "/football/matches")).status, 400);
    });

    it("counts refreshes against the quota, warns when it runs low and stops when it is used up", async () => {
      await control({ limit: 100, remaining: 21, used: 79 });
      const first = FootballMatchDay.parse(
        (await call(core, "POST", "/football/matches/refresh", { body: { date: "2026-12-14" } })).body.data,
      );
      assert.deepEqual(first.meta.quota, { limit: 100, remaining: 20, used: 80 });
      assert.equal(first.meta.warning, "QUOTA_LOW");
      await control({ limit: 100, remaining: 0, used: 100 });
      const refused = await call(core, "POST", "/football/matches/refresh", { body: { date: "2026-12-14" } });
      assert.equal(refused.status, 429);
      assert.equal(refused.body.error?.code, "FOOTBALL_QUOTA_EXHAUSTED");
      assert.equal((await call(core, "POST", "/football/matches/refresh", { body: {} })).status, 400);
    });
  });

  describe("pictures", () => {
    const get = (path: string) => fetch(`${core.httpUrl}${path}`);
    const wms = (params: Record<string, string>) =>
      `/maps/radar/wms?${new URLSearchParams({
        service: "WMS",
        request: "GetMap",
        version: "1.1.1",
        layers: "Niederschlagsradar",
        styles: "",
        format: "image/png",
        transparent: "true",
        width: "256",
        height: "256",
        srs: "EPSG:3857",
        bbox: "939258,6261721,1095801,6418264",
        ...params,
      })}`;
    const isPng = (bytes: Buffer) => bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]));

    it("draws map tiles and refuses tiles outside the world", async () => {
      const tile = await get("/maps/tiles/8/134/86.png");
      assert.equal(tile.headers.get("content-type"), "image/png");
      assert.ok(isPng(Buffer.from(await tile.arrayBuffer())));
      for (const path of ["/maps/tiles/2/4/0.png", "/maps/tiles/8/x/1.png", "/maps/tiles/19/0/0.png"]) {
        assert.equal((await get(path)).status, 404, path);
      }
    });

    it("draws a different radar picture for each time frame and checks the request", async () => {
      const at = async (time: string) => Buffer.from(await (await get(wms({ time }))).arrayBuffer());
      const [a, b] = [await at("2026-12-14T08:00:00Z"), await at("2026-12-14T09:00:00Z")];
      assert.ok(isPng(a) && isPng(b));
      assert.notDeepEqual(a, b);
      const bad: Record<string, string>[] = [
        { layers: "Andere" },
        { width: "5000" },
        { bbox: "1,2,3" },
        { bbox: "10,10,0,0" },
        { srs: "EPSG:4326" },
        { request: "GetCapabilities" },
      ];
      for (const params of bad) assert.equal((await get(wms(params))).status, 400, JSON.stringify(params));
    });

    it("serves club logos it has and none for unknown clubs", async () => {
      assert.equal((await get("/api/v1/football/logos/team/101")).headers.get("content-type"), "image/png");
      assert.equal((await get("/api/v1/football/logos/team/999")).status, 404);
    });
  });
});
