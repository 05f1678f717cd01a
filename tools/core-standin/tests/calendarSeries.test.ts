import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";

import { CalendarEvent, singleEnvelope } from "@pellora/contracts";

import { demoFamily } from "../src/seed";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
let published: { name: string; payload: unknown }[] = [];

before(async () => {
  core = await startTestStandin();
  const publish = core.state.uiEvents.publish.bind(core.state.uiEvents);
  core.state.uiEvents.publish = (name, payload, actor) => {
    published.push({ name, payload });
    return publish(name, payload, actor);
  };
});
after(() => core.close());
beforeEach(() => {
  core.state.data = demoFamily();
  core.state.sessions.expireAll();
  published = [];
});

const shopping = () =>
  core.state.data.events
    .filter((e) => e.recurringEventId === "series-shopping")
    .sort((a, b) => Date.parse(a.startAt) - Date.parse(b.startAt));

describe("series of events", () => {
  it("the demo's weekly shopping is a series of single dates", () => {
    const dates = shopping();
    assert.ok(dates.length >= 8, `${dates.length} dates`);
    for (const event of dates) {
      assert.equal(event.recurrenceInstanceType, "INSTANCE");
      assert.equal(event.recurrenceRule, "RRULE:FREQ=WEEKLY;BYDAY=SA");
      assert.equal(event.originalStartAt, event.startAt);
    }
  });

  it("a change of one date leaves the others and marks it as changed", async () => {
    const anna = await signIn(core, "user-anna", "1234");
    const [first, second] = shopping();
    const res = await call(core, "PATCH", `/calendar/events/${first!.id}`, {
      token: anna,
      body: { title: "Großeinkauf", recurrenceEditScope: "THIS_INSTANCE" },
    });
    assert.equal(res.status, 200);
    const changed = singleEnvelope(CalendarEvent).parse(res.body).data;
    assert.deepEqual([changed.title, changed.recurrenceInstanceType], ["Großeinkauf", "EXCEPTION"]);
    assert.equal(second!.title, "Wocheneinkauf");
    assert.deepEqual(
      published.map((p) => p.name),
      ["calendar.event.updated"],
    );
  });

  it("a change of the whole series renames and moves every date by the same time", async () => {
    const anna = await signIn(core, "user-anna", "1234");
    const before = shopping().map((e) => Date.parse(e.startAt));
    const one = shopping()[2]!;
    const hour = 3600_000;
    const res = await call(core, "PATCH", `/calendar/events/${one.id}`, {
      token: anna,
      body: {
        title: "Markt",
        startAt: new Date(Date.parse(one.startAt) + hour).toISOString(),
        endAt: new Date(Date.parse(one.endAt) + hour).toISOString(),
        recurrenceEditScope: "SERIES",
      },
    });
    assert.equal(res.status, 200);
    const after = shopping();
    assert.ok(after.every((e) => e.title === "Markt" && e.recurrenceInstanceType === "INSTANCE"));
    assert.deepEqual(
      after.map((e) => Date.parse(e.startAt)),
      before.map((t) => t + hour),
    );
  });

  for (const [scope, count] of [
    ["THIS_INSTANCE", 1],
    ["SERIES", "all"],
  ] as const)
    it(`deleting with ${scope} removes ${count}`, async () => {
      const anna = await signIn(core, "user-anna", "1234");
      const total = core.state.data.events.length;
      const dates = shopping().length;
      const res = await call(core, "DELETE", `/calendar/events/${shopping()[0]!.id}?recurrenceEditScope=${scope}`, {
        token: anna,
      });
      assert.equal(res.status, 200);
      assert.equal(core.state.data.events.length, total - (count === "all" ? dates : 1));
      assert.equal(published[0]?.name, "calendar.event.deleted");
    });

  it("a child without a right on the calendar changes no date of it", async () => {
    const mia = await signIn(core, "user-mia");
    const one = shopping()[0]!;
    const res = await call(core, "PATCH", `/calendar/events/${one.id}`, {
      token: mia,
      body: { title: "Eis essen", recurrenceEditScope: "SERIES" },
    });
    assert.equal(res.status, 403);
    assert.ok(shopping().every((e) => e.title === "Wocheneinkauf"));
    assert.equal(published.length, 0);
  });
});
