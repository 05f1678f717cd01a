import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { UiEvent } from "@pellora/contracts";
import WebSocket from "ws";

import type { RunningStandin } from "../src/server";
import { startTestStandin } from "./helpers";

/** A /ws client that collects the events it receives. */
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

describe("UI events", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  it("publishing goes to every open client", async () => {
    const a = await uiClient(core);
    const b = await uiClient(core);
    try {
      core.state.uiEvents.publish("task.completed", { taskId: "t1" }, "user-anna");
      await settle();
      for (const client of [a, b]) {
        assert.equal(client.events.length, 1);
        assert.equal(client.events[0]!.name, "task.completed");
        assert.equal(client.events[0]!.actorUserId, "user-anna");
      }
    } finally {
      a.close();
      b.close();
    }
  });

  it("the test controls answer only when enabled", async () => {
    const res = await fetch(`${core.httpUrl}/__standin/expire-sessions`, { method: "POST" });
    assert.equal(res.status, 404);
  });
});

describe("test controls", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin({ testControl: true });
  });
  after(() => core.close());

  const control = (path: string, body?: unknown) =>
    fetch(`${core.httpUrl}/__standin/${path}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });

  it("pushes an event, injects an error status for a path and clears it again", async () => {
    const ui = await uiClient(core);
    try {
      assert.equal((await control("ui-event", { name: "task.created" })).status, 200);
      await settle();
      assert.deepEqual(
        ui.events.map((e) => e.name),
        ["task.created"],
      );
    } finally {
      ui.close();
    }
    await control("faults", [{ pathPrefix: "/profiles", status: 503 }]);
    assert.equal((await fetch(`${core.httpUrl}/api/v1/profiles`)).status, 503);
    assert.equal((await fetch(`${core.httpUrl}/api/v1/health`)).status, 200);
    await control("faults", []);
    assert.equal((await fetch(`${core.httpUrl}/api/v1/profiles`)).status, 200);
  });
});
