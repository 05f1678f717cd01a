// The demo boards hold together with the demo's connections and places: every widget's stored
// settings name connections of the widget's kind and saved places, and can be saved back unchanged.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  DashboardLayout,
  type Integration,
  type LibraryLoansRenderData,
  type PcaCanteenRenderData,
  type WeatherLocation,
  type Widget,
} from "@pellora/contracts";

import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
let anna: string;

before(async () => {
  core = await startTestStandin();
  anna = await signIn(core, "user-anna", "1234");
});
after(() => core.close());

const scopes: { type: string; userId?: string }[] = [
  { type: "FAMILY" },
  ...["user-anna", "user-ben", "user-mia", "user-tom"].map((userId) => ({ type: "USER", userId })),
];
const query = (scope: { type: string; userId?: string }) =>
  scope.type === "FAMILY" ? "scopeType=FAMILY" : `scopeType=USER&userId=${scope.userId}`;

async function publishedWidgets(scope: { type: string; userId?: string }): Promise<Widget[]> {
  const answer = await call(core, "GET", `/dashboard-layouts?${query(scope)}&status=PUBLISHED`);
  return DashboardLayout.parse(answer.body.data).widgets;
}

describe("demo boards", () => {
  it("name only the family's connections of the widget's kind and its saved places", async () => {
    const integrations = (await call(core, "GET", "/integrations", { token: anna })).body.data as Integration[];
    const places = (await call(core, "GET", "/weather/locations", { token: anna })).body.data as WeatherLocation[];
    const ofType = (type: string) => integrations.filter((i) => i.type === type).map((i) => i.id);
    // The settings field of each kind of widget that names a connection or a place, and what it may name.
    const references: Record<string, [field: string, allowed: string[]]> = {
      "library.loans": ["accountIds", ofType("lmscloud")],
      "canteen.pca": ["integrationIds", ofType("pca_kantine")],
      "timetable.webuntis": ["connectionId", ofType("webuntis")],
      "weather.today-hourly": ["locationId", places.map((p) => p.id)],
      "weather.multi-day": ["locationId", places.map((p) => p.id)],
      "weather.daily-advice": ["locationId", places.map((p) => p.id)],
      "weather.rain-radar": ["locationId", places.map((p) => p.id)],
    };
    let checked = 0;
    for (const scope of scopes) {
      for (const widget of await publishedWidgets(scope)) {
        const reference = references[widget.widgetType];
        if (!reference) continue;
        const [field, allowed] = reference;
        const value = (widget.settings as Record<string, unknown>)[field];
        const named = Array.isArray(value) ? value : [value];
        assert.ok(named.length > 0, `${widget.widgetType} names nothing`);
        for (const id of named) assert.ok(allowed.includes(id as string), `${widget.widgetType}: ${String(id)}`);
        checked++;
      }
    }
    assert.ok(checked >= 11, `only ${checked} widgets checked`);
    // Every connection a demo widget shows is in use by a widget.
    for (const i of integrations) assert.ok(i.widgetUsageCount > 0, i.id);
  });

  it("the library and canteen widgets show the connections page's accounts", async () => {
    const integrations = (await call(core, "GET", "/integrations", { token: anna })).body.data as Integration[];
    const home = (await call(core, "GET", "/dashboard/family")).body.data as {
      widgets: { widgetType: string; renderData: unknown }[];
    };
    const shown = (type: string) => home.widgets.find((w) => w.widgetType === type)!.renderData;
    const names = (type: string) =>
      integrations
        .filter((i) => i.type === type)
        .map((i) => [i.id, i.name])
        .sort();
    assert.deepEqual(
      (shown("library.loans") as LibraryLoansRenderData).accounts.map((a) => [a.id, a.name]).sort(),
      names("lmscloud"),
    );
    assert.deepEqual(
      (shown("canteen.pca") as PcaCanteenRenderData).accounts.map((a) => [a.id, a.name]).sort(),
      names("pca_kantine"),
    );
  });

  for (const scope of scopes) {
    it(`every widget of the ${scope.userId ?? "family"} board saves its stored settings unchanged`, async () => {
      const draft = await call(core, "POST", "/dashboard-layouts/edit", { token: anna, body: scope });
      assert.equal(draft.status, 200);
      const widgets = DashboardLayout.parse(draft.body.data).widgets;
      assert.ok(widgets.length > 0);
      for (const widget of widgets) {
        const saved = await call(core, "PATCH", `/widgets/${widget.id}`, {
          token: anna,
          body: { title: widget.title, settings: widget.settings },
        });
        assert.equal(saved.status, 200, `${widget.widgetType}: ${JSON.stringify(saved.body.error)}`);
      }
      const discarded = await call(core, "DELETE", "/dashboard-layouts/draft", { token: anna, body: scope });
      assert.equal(discarded.status, 200);
    });
  }
});
