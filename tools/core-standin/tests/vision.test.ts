import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import WebSocket from "ws";

import { type RunningStandin, startStandin } from "../src/server";
import { readEnvelope, templateFromSamples } from "../src/vision";
import { faceVector } from "./helpers";

const quiet = () => undefined;
const SECRET = "vision-test-secret";

let counter = 0;
function envelope(type: string, payload: Record<string, unknown>) {
  counter += 1;
  return JSON.stringify({
    version: 1,
    id: `evt_00000000-0000-4000-8000-${String(counter).padStart(12, "0")}`,
    type,
    timestamp: "2026-03-01T07:15:42.123456Z",
    serviceId: "vision-kiosk",
    payload,
  });
}

/** A message of either socket, as the tests read it. */
interface Message {
  type?: string;
  name?: string;
  familyId?: unknown;
  occurredAt?: unknown;
  payload: Record<string, unknown>;
}

interface Template {
  faceIdentityId: string;
  modelVersion: string;
  embedding: number[];
}

/** A client socket that collects what it receives. */
class Client {
  readonly received: Message[] = [];
  private waiters: { match: (m: Message) => boolean; resolve: (m: Message) => void }[] = [];
  constructor(readonly ws: WebSocket) {
    ws.on("message", (data) => {
      const message = JSON.parse(data.toString()) as Message;
      this.received.push(message);
      for (const w of this.waiters.filter((w) => w.match(message))) w.resolve(message);
      this.waiters = this.waiters.filter((w) => !w.match(message));
    });
  }
  static open(url: string, headers: Record<string, string> = {}): Promise<Client> {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(url, { headers });
      const client = new Client(ws);
      ws.once("open", () => resolve(client));
      ws.once("error", reject);
    });
  }
  next(match: (m: Message) => boolean): Promise<Message> {
    const seen = this.received.find(match);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("nothing matching arrived")), 5000);
      this.waiters.push({ match, resolve: (m) => (clearTimeout(timer), resolve(m)) });
    });
  }
  send(text: string) {
    this.ws.send(text);
  }
  close() {
    this.ws.close();
  }
}

describe("vision envelopes", () => {
  const good = JSON.parse(envelope("vision.ready", { mode: "OFF" }));
  const cases: [string, unknown, string | null][] = [
    ["a whole envelope", good, null],
    ["version 2", { ...good, version: 2 }, "version is not 1"],
    ["id without prefix", { ...good, id: "x" }, "id is not an event id"],
    ["foreign type", { ...good, type: "task.created" }, "type is not a vision event"],
    ["payload list", { ...good, payload: [] }, "payload is not an object"],
    ["no service id", { ...good, serviceId: 3 }, "timestamp or serviceId is not a text"],
    ["array", [good], "not an object"],
  ];
  for (const [name, value, error] of cases) {
    it(name, () => {
      const result = readEnvelope(JSON.stringify(value));
      if (error === null) assert.equal(typeof result, "object");
      else assert.equal(result, error);
    });
  }
  it("refuses text that is not JSON", () => assert.equal(readEnvelope("{"), "not JSON"));
});

describe("templates from samples", () => {
  it("averages and scales to unit length", () => {
    assert.deepEqual(
      templateFromSamples([
        [3, 0],
        [0, 4],
        [3, 4],
      ])?.map((v) => Number(v.toFixed(6))),
      [0.6, 0.8],
    );
  });
  it("refuses samples of different length, or that cancel out", () => {
    assert.equal(templateFromSamples([[1, 0], [1]]), null);
    assert.equal(
      templateFromSamples([
        [1, 0],
        [-1, 0],
      ]),
      null,
    );
    assert.equal(templateFromSamples([]), null);
    // Each value is finite, but the mean's length is not: no template of zeros.
    assert.equal(templateFromSamples([[1.7e308, 1.7e308]]), null);
  });
});

describe("vision socket", () => {
  let core: RunningStandin;
  let sidecar: Client;
  let page: Client;

  before(async () => {
    core = await startStandin({ port: 0, portMode: "ephemeral", visionSecret: SECRET, staticDir: null, log: quiet });
    sidecar = await Client.open(`${core.wsUrl}/ws/vision`, { authorization: `Bearer ${SECRET}` });
    page = await Client.open(`${core.wsUrl}/ws`);
  });
  after(async () => {
    sidecar.close();
    page.close();
    await core.close();
  });

  const hook = (method: string, path: string, body?: unknown, secret: string | null = SECRET) =>
    fetch(`${core.httpUrl}/__standin/vision/${path}`, {
      method,
      headers: {
        "content-type": "application/json",
        ...(secret === null ? {} : { authorization: `Bearer ${secret}` }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });

  it("records events and reports the sidecar's health", async () => {
    sidecar.send(envelope("vision.ready", { mode: "MOTION_ONLY" }));
    sidecar.send(
      envelope("vision.health", {
        status: "READY",
        cameraConnected: true,
        mode: "MOTION_ONLY",
        cameraId: "mock-camera-01",
      }),
    );
    sidecar.send("not json");
    await core.vision.waitForEvent((e) => e.type === "vision.health");
    const status = (await (await hook("GET", "status")).json()) as Record<string, unknown>;
    assert.equal(status.serviceConnected, true);
    assert.equal(status.status, "READY");
    assert.equal(status.mode, "MOTION_ONLY");
    assert.equal(status.cameraConnected, true);
    const events = (await (await hook("GET", "events?type=vision.ready")).json()) as { events: unknown[] };
    assert.equal(events.events.length, 1);
  });

  it("hooks need the vision secret", async () => {
    for (const secret of [null, "wrong"]) {
      const res = await hook("GET", "status", undefined, secret);
      assert.equal(res.status, 401);
    }
  });

  it("sends commands to the sidecar", async () => {
    const res = await hook("POST", "command", { type: "vision.status.request" });
    assert.deepEqual(await res.json(), { sent: 1 });
    const command = await sidecar.next((m) => m.type === "vision.status.request");
    assert.deepEqual(command, { type: "vision.status.request", payload: {} });
    assert.equal((await hook("POST", "command", { type: "rm -rf" })).status, 400);
  });

  it("builds a face identity from enrollment and relays identified persons to the page", async () => {
    const started = (await (await hook("POST", "enroll", { userId: "user-mia" })).json()) as { sessionId: string };
    const start = await sidecar.next((m) => m.type === "vision.enrollment.start");
    assert.equal(start.payload.sessionId, started.sessionId);
    assert.deepEqual(start.payload.requiredPoses, ["FRONTAL", "LEFT", "RIGHT"]);
    assert.equal(start.payload.modelVersion, "insightface-buffalo_m-v1");
    for (const [pose, embedding] of [
      ["FRONTAL", faceVector(1, 0, 0)],
      ["LEFT", faceVector(0.9, 0.1, 0)],
      ["RIGHT", faceVector(0.9, -0.1, 0)],
    ] as const) {
      sidecar.send(
        envelope("vision.enrollment.sample.accepted", {
          sessionId: started.sessionId,
          embedding,
          modelVersion: "insightface-buffalo_m-v1",
          qualityScore: 0.95,
          pose,
        }),
      );
    }
    const templates = await sidecar.next((m) => m.type === "vision.face.templates.set");
    const list = templates.payload.templates as Template[];
    assert.equal(list.length, 1);
    const template = list[0]!;
    assert.equal(template.faceIdentityId, "face_user-mia");
    assert.equal(template.modelVersion, "insightface-buffalo_m-v1");
    assert.ok(Math.abs(Math.hypot(...template.embedding) - 1) < 1e-9);
    await sidecar.next((m) => m.type === "vision.mode.set" && m.payload.mode === "IDENTIFICATION");

    sidecar.send(
      envelope("vision.face.identified", {
        candidates: [
          { faceIdentityId: "face_user-mia", confidence: 0.97 },
          { faceIdentityId: "face_nobody", confidence: 0.99 },
        ],
      }),
    );
    const seen = await page.next((m) => m.name === "person.identified");
    assert.equal(seen.familyId, "family-demo");
    assert.equal(seen.occurredAt, "2026-03-01T07:15:42.123456Z");
    assert.deepEqual(seen.payload, { userId: "user-mia", faceIdentityId: "face_user-mia", confidence: 0.97 });
    assert.equal(
      page.received.filter((m) => m.name === "person.identified").length,
      1,
      "unknown identities are not relayed",
    );
  });

  it("hands the templates to a sidecar that connects again", async () => {
    const again = await Client.open(`${core.wsUrl}/ws/vision`, { authorization: `Bearer ${SECRET}` });
    again.send(envelope("vision.ready", { mode: "MOTION_ONLY" }));
    const templates = await again.next((m) => m.type === "vision.face.templates.set");
    assert.equal((templates.payload.templates as Template[])[0]!.faceIdentityId, "face_user-mia");
    await again.next((m) => m.type === "vision.mode.set");
    again.close();
  });

  it("refuses enrollment of someone outside the family", async () => {
    assert.equal((await hook("POST", "enroll", { userId: "user-unknown" })).status, 404);
    assert.equal((await hook("POST", "enroll", { userId: 5 })).status, 400);
  });

  it("relays gestures to the page", async () => {
    const gestures = [{ gesture: "ILOVEYOU", confidence: 0.9, source: "CANNED", handedness: "LEFT" }];
    sidecar.send(envelope("vision.gesture.detected", { gestures }));
    const seen = await page.next((m) => m.name === "gesture.detected");
    assert.deepEqual(seen.payload, { gestures });
  });
});
