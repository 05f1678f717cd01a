import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import type { VisionStatus } from "@pellora/contracts";
import WebSocket from "ws";

import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let serial = 0;
const envelope = (type: string, payload: Record<string, unknown>, timestamp = new Date().toISOString()) =>
  JSON.stringify({
    version: 1,
    id: `evt_00000000-0000-4000-8000-${String(++serial).padStart(12, "0")}`,
    type,
    timestamp,
    serviceId: "vision-kiosk",
    payload,
  });

describe("hardware status and presence switches", () => {
  let core: RunningStandin;
  let anna: string;
  let ben: string;
  before(async () => {
    core = await startTestStandin();
    anna = await signIn(core, "user-anna", "1234");
    ben = await signIn(core, "user-ben", "5678");
  });
  after(() => core.close());

  const status = async () => (await call(core, "GET", "/vision/status", { token: anna })).body.data as VisionStatus;

  it("without a sidecar: nothing connected, every switch on, no display agent", async () => {
    assert.equal((await call(core, "GET", "/vision/status", { token: ben })).status, 403);
    const s = await status();
    assert.deepEqual(s.visionService, { connected: false, status: "UNKNOWN", mode: "OFF", lastSeenAt: null });
    assert.deepEqual(s.camera, { connected: false, selectedCameraId: null });
    assert.deepEqual(s.presence, {
      state: "AWAKE",
      lastAction: "none",
      motionActive: false,
      lastMotionAt: null,
      lastMotionArea: null,
    });
    assert.equal(s.display.agentAvailable, false);
    assert.ok(
      Object.values(s.settings)
        .slice(0, 5)
        .every((v) => v === true),
    );
  });

  it("follows the sidecar's health, camera and motion events", async () => {
    const ws = new WebSocket(`${core.wsUrl}/ws/vision`, { headers: { authorization: "Bearer s3cret" } });
    await new Promise((resolve, reject) => ws.once("open", resolve).once("error", reject));
    ws.send(envelope("vision.health", { status: "DEGRADED", mode: "MOTION_ONLY", cameraConnected: true }));
    ws.send(envelope("vision.camera.connected", { cameraId: "mock:0", label: null }));
    ws.send(envelope("vision.motion.started", { motionArea: 0.046 }));
    await core.vision.waitForEvent((e) => e.type === "vision.motion.started");
    const s = await status();
    assert.equal(s.visionService.connected, true);
    assert.equal(s.visionService.status, "DEGRADED");
    assert.equal(s.visionService.mode, "MOTION_ONLY");
    assert.deepEqual(s.camera, { connected: true, selectedCameraId: "mock:0" });
    assert.equal(s.presence.motionActive, true);
    assert.equal(s.presence.lastMotionArea, 0.046);
    assert.equal(s.presence.lastAction, "wake");
    ws.send(envelope("vision.motion.ended", { motionArea: 0 }));
    await core.vision.waitForEvent((e) => e.type === "vision.motion.ended");
    assert.equal((await status()).presence.motionActive, false);
    ws.close();
  });

  it("a change sends only what changed; unknown fields and wrong types are refused", async () => {
    const changed = await call(core, "PATCH", "/vision/settings", {
      token: anna,
      body: { faceRecognitionEnabled: false },
    });
    assert.equal(changed.status, 200);
    const s = (await status()).settings;
    assert.equal(s.faceRecognitionEnabled, false);
    assert.equal(s.visionEnabled, true);
    for (const body of [{ faceRecognitionEnabled: "no" }, { brightness: 3 }, { cameraId: "" }]) {
      assert.equal(
        (await call(core, "PATCH", "/vision/settings", { token: anna, body })).status,
        400,
        JSON.stringify(body),
      );
    }
    await call(core, "PATCH", "/vision/settings", { token: anna, body: { visionEnabled: false } });
    const audit = (await call(core, "GET", "/audit-logs?actionGroup=VISION&limit=1", { token: anna })).body.data as {
      action: string;
    }[];
    assert.equal(audit[0]!.action, "VISION_DISABLED");
  });
});
