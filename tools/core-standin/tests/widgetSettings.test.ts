// Widget settings as the stand-in keeps them: checked against each type's record on every change,
// read with the record's defaults when a board is served, and a failure of its own never applied.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  DashboardLayout,
  FamilyDashboard,
  type StoredWidget,
  WebuntisTimetableRenderData,
  type Widget,
  WIDGET_SETTINGS_RECORDS,
  WidgetCatalogItem,
} from "@pellora/contracts";
import { z } from "zod/mini";

import { handleApi } from "../src/router";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

describe("widget settings", () => {
  let core: RunningStandin;
  let token: string;
  let widgets: Widget[];
  before(async () => {
    core = await startTestStandin();
    token = await signIn(core, "user-anna", "1234");
    const draft = await call(core, "POST", "/dashboard-layouts/edit", { token, body: { type: "FAMILY" } });
    widgets = DashboardLayout.parse(draft.body.data).widgets;
  });
  after(() => core.close());

  const ofType = (type: string) => widgets.find((w) => w.widgetType === type)!;
  /** A PATCH whose body is sent as raw text, so that any nesting can be sent. */
  const patchRaw = async (id: string, text: string) => {
    const res = await fetch(`${core.httpUrl}/api/v1/widgets/${id}`, {
      method: "PATCH",
      headers: { "content-type": "application/json", "x-session-token": token },
      body: text,
    });
    return { status: res.status, body: (await res.json()) as { error?: { message: string } } };
  };
  const deep = (levels: number) => `${'{"a":'.repeat(levels)}{}${"}".repeat(levels)}`;

  it("offers every type in the catalogue with its record's defaults", async () => {
    const catalog = z.array(WidgetCatalogItem).parse((await call(core, "GET", "/widgets/catalog")).body.data);
    for (const item of catalog) {
      assert.deepEqual(item.defaultSettings, WIDGET_SETTINGS_RECORDS[item.widgetType].parse({}), item.widgetType);
    }
  });

  it("refuses settings outside the type's record with 400 and the German text, and keeps the stored ones", async () => {
    const cases: [type: string, body: string, message: string][] = [
      [
        "timetable.webuntis",
        '{"settings":{"daysAhead":1000000000}}',
        "Tage im Voraus müssen zwischen 1 und 21 liegen.",
      ],
      ["calendar.agenda", '{"settings":{"days":14}}', "Zeitraum muss zwischen 1 und 7 Tagen liegen."],
      ["notes.board", '{"settings":{"colour":"RED"}}', "Unbekannte Einstellung: colour."],
      ["weather.rain-radar", '{"settings":{"opacity":"viel"}}', "Deckkraft muss zwischen 30% und 100% liegen."],
      ["notes.board", `{"settings":{"placeholder":${deep(5000)}}}`, "Die Einstellungen sind zu tief verschachtelt."],
      ["stars.summary", `{"settings":${deep(5000)}}`, "Die Einstellungen sind zu tief verschachtelt."],
    ];
    for (const [type, body, message] of cases) {
      const widget = ofType(type);
      const answer = await patchRaw(widget.id, body);
      assert.equal(answer.status, 400, `${type} ${body.slice(0, 40)}`);
      assert.equal(answer.body.error?.message, message);
      const draft = DashboardLayout.parse(
        (await call(core, "GET", "/dashboard-layouts?scopeType=FAMILY&status=DRAFT", { token })).body.data,
      );
      assert.deepEqual(draft.widgets.find((w) => w.id === widget.id)!.settings, widget.settings);
    }
    // The family board still answers, and publishing the draft works.
    assert.equal((await call(core, "GET", "/dashboard/family")).status, 200);
    assert.equal((await call(core, "GET", "/health")).status, 200);
  });

  it("keeps settings that fit, and serves a widget stored with {} with its defaults' content", async () => {
    const webuntis = ofType("timetable.webuntis");
    assert.equal((await call(core, "PATCH", `/widgets/${webuntis.id}`, { token, body: { settings: {} } })).status, 200);
    const agenda = ofType("calendar.agenda");
    const fit = { ...WIDGET_SETTINGS_RECORDS["calendar.agenda"].parse({}), days: 3, maxEvents: 20 };
    assert.equal((await call(core, "PATCH", `/widgets/${agenda.id}`, { token, body: { settings: fit } })).status, 200);
    const published = await call(core, "POST", "/dashboard-layouts/publish", { token, body: { type: "FAMILY" } });
    assert.equal(published.status, 200);
    const answer = (await call(core, "GET", "/dashboard/family")).body.data as { widgets: StoredWidget[] };
    // The answer keeps the settings as stored; reading it gives them the record's defaults.
    assert.deepEqual(answer.widgets.find((w) => w.id === webuntis.id)!.settings, {});
    const home = FamilyDashboard.parse(answer);
    const served = home.widgets!.find((w) => w.id === webuntis.id)!;
    assert.deepEqual(served.settings, WIDGET_SETTINGS_RECORDS["timetable.webuntis"].parse({}));
    // Fourteen days ahead, the record's default: more than two school weeks of days.
    const content = WebuntisTimetableRenderData.parse(served.renderData);
    assert.ok(content.days.length >= 10, `${content.days.length} days`);
    assert.deepEqual(home.widgets!.find((w) => w.id === agenda.id)!.settings, fit);
  });

  it("undoes a change whose request ends in a failure of the stand-in itself", async () => {
    const tasksBefore = core.state.data.tasks.length;
    const breaking = (answer: () => unknown) => ({
      method: "POST",
      pattern: /^\/breaking$/,
      token: "none" as const,
      schema: z.unknown(),
      handle: ({ state }: { state: typeof core.state }) => {
        state.data.tasks = [];
        return answer();
      },
    });
    const cyclic = () => {
      const value: Record<string, unknown> = {};
      value.self = value;
      return value;
    };
    const throwing = () => {
      throw new Error("kaputt");
    };
    for (const answer of [cyclic, throwing]) {
      const reply = await handleApi(
        core.state,
        { method: "POST", path: "/breaking", query: new URLSearchParams(), headers: {}, body: {} },
        [breaking(answer)],
        () => undefined,
      );
      assert.equal(reply.status, 500);
      assert.equal(core.state.data.tasks.length, tasksBefore);
    }
  });
});
