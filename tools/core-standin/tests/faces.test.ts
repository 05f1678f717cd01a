import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import type { FaceEnrollmentSession, FaceIdentity } from "@pellora/contracts";
import WebSocket from "ws";

import type { RunningStandin } from "../src/server";
import { FACE_MODEL_VERSION } from "../src/vision";
import { call, faceVector, signIn, startTestStandin } from "./helpers";

let serial = 0;
const envelope = (type: string, payload: Record<string, unknown>) =>
  JSON.stringify({
    version: 1,
    id: `evt_00000000-0000-4000-8000-${String(++serial).padStart(12, "0")}`,
    type,
    timestamp: new Date().toISOString(),
    serviceId: "vision-kiosk",
    payload,
  });

describe("face enrollment through the API", () => {
  let core: RunningStandin;
  let anna: string;
  let ben: string;
  let sidecar: WebSocket;
  /** The commands the sidecar got, oldest first. */
  const commands: { type: string; payload: Record<string, unknown> }[] = [];
  let clock = Date.parse("2026-03-02T10:00:00Z");
  before(async () => {
    core = await startTestStandin({ now: () => clock });
    anna = await signIn(core, "user-anna", "1234");
    ben = await signIn(core, "user-ben", "5678");
    sidecar = new WebSocket(`${core.wsUrl}/ws/vision`, { headers: { authorization: "Bearer s3cret" } });
    await new Promise((resolve, reject) => sidecar.once("open", resolve).once("error", reject));
    sidecar.on("message", (data) => commands.push(JSON.parse(data.toString())));
  });
  after(async () => {
    sidecar.close();
    await core.close();
  });

  const session = async (id: string) =>
    (await call(core, "GET", `/vision/enrollments/${id}`, { token: anna })).body.data as FaceEnrollmentSession;
  const faces = async () =>
    (await call(core, "GET", "/vision/face-identities?userId=user-mia", { token: anna })).body.data as FaceIdentity[];
  const sample = async (sessionId: string, pose: string, embedding: number[]) => {
    sidecar.send(
      envelope("vision.enrollment.sample.accepted", { sessionId, pose, modelVersion: FACE_MODEL_VERSION, embedding }),
    );
    await core.vision.waitForEvent((e) => e.payload.sessionId === sessionId && e.payload.pose === pose);
  };
  /** The templates of the last "vision.face.templates.set" the sidecar got, after the hub's commands arrived. */
  const sentTemplates = async () => {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const last = commands.filter((c) => c.type === "vision.face.templates.set").at(-1);
    return (last?.payload.templates ?? null) as { faceIdentityId: string; embedding: number[] }[] | null;
  };
  const enrol = async (embedding: number[]) => {
    const started = await call(core, "POST", "/vision/enrollments", { token: anna, body: { userId: "user-mia" } });
    const id = (started.body.data as FaceEnrollmentSession).id;
    for (const pose of ["FRONTAL", "LEFT", "RIGHT"]) await sample(id, pose, embedding);
    assert.equal((await session(id)).status, "READY");
    return id;
  };

  it("counts the sidecar's samples, waits for the confirmation and keeps the face only then", async () => {
    assert.equal(
      (await call(core, "POST", "/vision/enrollments", { token: ben, body: { userId: "user-mia" } })).status,
      403,
    );
    assert.equal(
      (await call(core, "POST", "/vision/enrollments", { token: anna, body: { userId: "nobody" } })).status,
      404,
    );
    const start = await call(core, "POST", "/vision/enrollments", { token: anna, body: { userId: "user-mia" } });
    const id = (start.body.data as FaceEnrollmentSession).id;
    assert.deepEqual(
      { ...(start.body.data as object), id: "x" },
      {
        id: "x",
        userId: "user-mia",
        status: "ACTIVE",
        expiresAt: "2026-03-02T10:05:00.000Z",
        requiredSamples: 3,
        acceptedSamples: 0,
        rejectedSamples: 0,
        modelVersion: FACE_MODEL_VERSION,
        currentPose: "FRONTAL",
        lastRejectedReason: null,
      },
    );
    // Confirming too early is refused.
    assert.equal(
      (await call(core, "POST", `/vision/enrollments/${id}/confirm`, { token: anna, body: {} })).status,
      409,
    );

    await sample(id, "FRONTAL", faceVector(1, 0, 0));
    sidecar.send(
      envelope("vision.enrollment.sample.rejected", { sessionId: id, reason: "face_too_dark", detectedFaces: 1 }),
    );
    await core.vision.waitForEvent((e) => e.type === "vision.enrollment.sample.rejected");
    const partway = await session(id);
    assert.deepEqual(
      [partway.acceptedSamples, partway.rejectedSamples, partway.currentPose, partway.lastRejectedReason],
      [1, 1, "LEFT", "face_too_dark"],
    );
    await sample(id, "LEFT", faceVector(0.9, 0.1, 0));
    await sample(id, "RIGHT", faceVector(0.9, -0.1, 0));
    assert.equal((await session(id)).status, "READY");
    assert.deepEqual(await faces(), []);
    assert.equal(core.vision.identities.size, 0, "the sidecar gets no template before the confirmation");
    assert.equal(await sentTemplates(), null);

    const confirmed = await call(core, "POST", `/vision/enrollments/${id}/confirm`, {
      token: anna,
      body: { replaceExisting: true },
    });
    assert.equal((confirmed.body.data as FaceEnrollmentSession).status, "CONFIRMED");
    const [face] = await faces();
    assert.equal(face!.userId, "user-mia");
    assert.equal(face!.active, true);
    assert.equal(face!.matchThreshold, 0.92);
    assert.deepEqual(
      (await sentTemplates())?.map((t) => t.faceIdentityId),
      [face!.id],
      "the confirmed face goes to the sidecar",
    );
    assert.deepEqual(commands.at(-1), { type: "vision.mode.set", payload: { mode: "IDENTIFICATION" } });

    const threshold = await call(core, "PATCH", `/vision/face-identities/${face!.id}/threshold`, {
      token: anna,
      body: { matchThreshold: 0.6 },
    });
    assert.equal((threshold.body.data as FaceIdentity).matchThreshold, 0.6);
    assert.equal(core.vision.identities.get(face!.id)!.matchThreshold, 0.6);
    for (const bad of [0.3, 0.95, "0.5"]) {
      const answer = await call(core, "PATCH", `/vision/face-identities/${face!.id}/threshold`, {
        token: anna,
        body: { matchThreshold: bad },
      });
      assert.equal(answer.status, 400, String(bad));
    }

    const removed = await call(core, "DELETE", "/vision/face-identities/users/user-mia", { token: anna });
    assert.deepEqual(removed.body.data, { removed: 1 });
    assert.deepEqual(await faces(), []);
    assert.equal(core.vision.identities.size, 0);
  });

  it("a session ends by itself at its expiry, and a cancelled one keeps nothing", async () => {
    const first = (await call(core, "POST", "/vision/enrollments", { token: anna, body: { userId: "user-mia" } })).body
      .data as FaceEnrollmentSession;
    clock += 5 * 60_000 + 1;
    assert.equal((await session(first.id)).status, "EXPIRED");
    clock += 1000;
    assert.equal((await session(first.id)).status, "EXPIRED");

    const second = (await call(core, "POST", "/vision/enrollments", { token: anna, body: { userId: "user-mia" } })).body
      .data as FaceEnrollmentSession;
    for (const pose of ["FRONTAL", "LEFT", "RIGHT"]) await sample(second.id, pose, faceVector(0, 1, 0));
    assert.equal(core.vision.identities.size, 0);
    const cancelled = await call(core, "POST", `/vision/enrollments/${second.id}/cancel`, { token: anna });
    assert.equal((cancelled.body.data as FaceEnrollmentSession).status, "CANCELLED");
    assert.equal(core.vision.identities.size, 0);
    assert.deepEqual(await faces(), []);
  });

  const unusable: [string, unknown[]][] = [
    ["values so large their length overflows", new Array<number>(512).fill(1.7e308)],
    ["all zeros", faceVector()],
    ["one number", [1]],
    ["one value short of the model's length", faceVector(1).slice(1)],
    ["a value that is not a number", [...faceVector(1).slice(1), "1"]],
    ["a value JSON turns into null", [...faceVector(1).slice(1), Number.NaN]],
  ];
  for (const [name, embedding] of unusable) {
    it(`a sample of ${name} does not count and makes no template`, async () => {
      const started = await call(core, "POST", "/vision/enrollments", { token: anna, body: { userId: "user-tom" } });
      const id = (started.body.data as FaceEnrollmentSession).id;
      for (const pose of ["FRONTAL", "LEFT", "RIGHT"]) await sample(id, pose, embedding as number[]);
      const seen = await session(id);
      assert.deepEqual([seen.status, seen.acceptedSamples], ["ACTIVE", 0]);
      assert.equal(
        (await call(core, "POST", `/vision/enrollments/${id}/confirm`, { token: anna, body: {} })).status,
        409,
      );
      assert.ok(![...core.vision.identities.values()].some((f) => f.userId === "user-tom"));
      await call(core, "POST", `/vision/enrollments/${id}/cancel`, { token: anna });
    });
  }

  it("a new face replaces the earlier one only when confirmed; a cancelled one leaves it as it was", async () => {
    await call(core, "POST", `/vision/enrollments/${await enrol(faceVector(1, 0, 0))}/confirm`, {
      token: anna,
      body: {},
    });
    const [kept] = await faces();
    assert.deepEqual(
      (await sentTemplates())?.map((t) => t.embedding),
      [faceVector(1, 0, 0)],
    );

    const cancelledId = await enrol(faceVector(0, 1, 0));
    await call(core, "POST", `/vision/enrollments/${cancelledId}/cancel`, { token: anna });
    assert.deepEqual(await faces(), [kept]);
    assert.deepEqual(core.vision.identities.get(kept!.id)!.embedding, faceVector(1, 0, 0));
    assert.deepEqual(
      (await sentTemplates())?.map((t) => t.embedding),
      [faceVector(1, 0, 0)],
    );

    await call(core, "POST", `/vision/enrollments/${await enrol(faceVector(0, 0, 1))}/confirm`, {
      token: anna,
      body: {},
    });
    assert.equal((await faces()).length, 1);
    assert.deepEqual(
      [...core.vision.identities.values()].map((f) => f.embedding),
      [faceVector(0, 0, 1)],
    );
    assert.deepEqual(
      (await sentTemplates())?.map((t) => t.embedding),
      [faceVector(0, 0, 1)],
    );
  });
});
