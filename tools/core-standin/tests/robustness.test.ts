// The stand-in keeps answering after whatever a local program, page or sidecar throws at it:
// malformed socket frames, oversized bodies and files, deep messages, huge CSV texts.
import assert from "node:assert/strict";
import { mkdtempSync, symlinkSync } from "node:fs";
import { connect, type Socket } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import WebSocket from "ws";

import type { RunningStandin } from "../src/server";
import { MAX_UI_SOCKETS, UI_SOCKETS_MAX_UNSENT_TOTAL } from "../src/uiSocket";
import { call, signIn, startTestStandin } from "./helpers";

const SECRET = "s3cret";

// What would have ended a stand-in of its own (the test runner keeps this process alive).
const crashes: unknown[] = [];
process.on("uncaughtException", (error) => crashes.push(error));

/** The stand-in did not fail and still answers. */
async function healthy(core: RunningStandin): Promise<void> {
  assert.deepEqual(crashes, []);
  const res = await fetch(`${core.httpUrl}/api/v1/health`);
  assert.equal(res.status, 200);
}

/** A raw connection that has finished a plain WebSocket handshake on `path`. */
function rawSocket(core: RunningStandin, path: string, headers: string[] = []): Promise<Socket> {
  return new Promise((resolve, reject) => {
    const socket = connect(core.port, "127.0.0.1");
    socket.on("error", reject);
    let seen = "";
    const onData = (chunk: Buffer) => {
      seen += chunk.toString("latin1");
      if (!seen.includes("\r\n\r\n")) return;
      socket.off("data", onData);
      if (seen.startsWith("HTTP/1.1 101")) resolve(socket);
      else reject(new Error(`no upgrade: ${seen.split("\r\n")[0]}`));
    };
    socket.on("data", onData);
    socket.write(
      [
        `GET ${path} HTTP/1.1`,
        `Host: 127.0.0.1:${core.port}`,
        "Upgrade: websocket",
        "Connection: Upgrade",
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==",
        "Sec-WebSocket-Version: 13",
        ...headers,
        "",
        "",
      ].join("\r\n"),
    );
  });
}

/** Resolves once the server has ended the connection. */
const closedByServer = (socket: Socket) =>
  new Promise<void>((resolve) => {
    if (socket.destroyed) resolve();
    socket.on("close", () => resolve());
    socket.resume();
  });

const masked = (first: number, payload: Buffer) =>
  Buffer.concat([Buffer.from([first, 0x80 | payload.length, 0, 0, 0, 0]), payload]);
const announcing = (first: number, length: bigint, mask: boolean) => {
  const header = Buffer.alloc(10);
  header[0] = first;
  header[1] = (mask ? 0x80 : 0) | 127;
  header.writeBigUInt64BE(length, 2);
  return mask ? Buffer.concat([header, Buffer.alloc(4)]) : header;
};

describe("malformed socket frames", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  const cases: [string, string, Buffer][] = [
    ["an unmasked text frame", "/ws", Buffer.from([0x81, 0x02, 0x68, 0x69])],
    ["invalid UTF-8", "/ws", masked(0x81, Buffer.from([0xff, 0xfe]))],
    ["reserved bits", "/ws", masked(0xf1, Buffer.from("hi"))],
    ["a header announcing 200 MB", "/ws", announcing(0x82, 200_000_000n, true)],
    ["a frame over 100 MiB on the vision socket", "/ws/vision", announcing(0x82, 101n * 1024n * 1024n, true)],
    ["a frame over 1 MiB on the vision socket", "/ws/vision", announcing(0x81, 2n * 1024n * 1024n, true)],
    ["a 100 KB message on the page's socket", "/ws", announcing(0x81, 100_000n, true)],
  ];
  for (const [name, path, frame] of cases) {
    it(`${name} ends that connection only`, async () => {
      const headers = path === "/ws/vision" ? [`Authorization: Bearer ${SECRET}`] : [];
      const socket = await rawSocket(core, path, headers);
      socket.write(frame);
      await closedByServer(socket);
      await healthy(core);
    });
  }
});

describe("deep vision messages", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  it("a gesture nested 100,000 levels deep is dropped; the next gesture still goes out", async () => {
    const page = new WebSocket(`${core.wsUrl}/ws`);
    const names: unknown[] = [];
    const relayed = new Promise<unknown>((resolve) =>
      page.on("message", (data) => {
        const event = JSON.parse(data.toString()) as { name: string; payload: unknown };
        names.push(event.name);
        if (event.name === "gesture.detected") resolve(event.payload);
      }),
    );
    await new Promise((resolve) => page.once("open", resolve));
    const sidecar = new WebSocket(`${core.wsUrl}/ws/vision`, { headers: { authorization: `Bearer ${SECRET}` } });
    await new Promise((resolve) => sidecar.once("open", resolve));
    const frame = (id: number, gestures: string) =>
      `{"version":1,"id":"evt_${id}","type":"vision.gesture.detected","timestamp":"2026-03-01T07:15:42Z",` +
      `"serviceId":"vision-kiosk","payload":{"gestures":${gestures}}}`;
    const deep = "[".repeat(100_000) + "]".repeat(100_000);
    sidecar.send(frame(1, `[{"gesture":"WAVE","confidence":0.9,"source":"DYNAMIC","extra":${deep}}]`));
    sidecar.send(frame(2, `[{"gesture":"WAVE","confidence":0.9,"source":"DYNAMIC","shape":{"a":{"b":1}}}]`));
    sidecar.send(frame(3, `[{"gesture":"THUMB_UP","confidence":0.8,"source":"CANNED"}]`));
    // The oversized one is refused, the unknown field of the next is not passed on.
    assert.deepEqual(await relayed, { gestures: [{ gesture: "WAVE", confidence: 0.9, source: "DYNAMIC" }] });
    await healthy(core);
    const events = await fetch(`${core.httpUrl}/__standin/vision/events`, {
      headers: { authorization: `Bearer ${SECRET}` },
    });
    assert.equal(events.status, 200);
    page.close();
    sidecar.close();
  });
});

describe("a relay flood", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin({ testControl: true });
  });
  after(() => core.close());

  it("the pages get a bounded share of a gesture flood", async () => {
    const page = new WebSocket(`${core.wsUrl}/ws`);
    let relayed = 0;
    const first = new Promise((resolve) => page.on("message", () => (relayed += 1) && resolve(null)));
    await new Promise((resolve) => page.once("open", resolve));
    const sidecar = new WebSocket(`${core.wsUrl}/ws/vision`, { headers: { authorization: `Bearer ${SECRET}` } });
    await new Promise((resolve) => sidecar.once("open", resolve));
    const FLOOD = 2000;
    for (let i = 0; i < FLOOD; i++) {
      sidecar.send(
        JSON.stringify({
          version: 1,
          id: `evt_${i}`,
          type: "vision.gesture.detected",
          timestamp: "2026-03-01T07:15:42Z",
          serviceId: "vision-kiosk",
          payload: { gestures: [{ gesture: "WAVE", confidence: 0.9, source: "DYNAMIC" }] },
        }),
      );
    }
    // Everything recorded means everything relayed that will be.
    const recorded = async () => {
      const res = await fetch(`${core.httpUrl}/__standin/vision/events?type=vision.gesture.detected`, {
        headers: { authorization: `Bearer ${SECRET}` },
      });
      return ((await res.json()) as { events: unknown[] }).events.length;
    };
    while ((await recorded()) < FLOOD);
    await first;
    assert.ok(relayed >= 1 && relayed <= FLOOD / 10, `relayed ${relayed}`);
    await healthy(core);
    page.close();
    sidecar.close();
  });
});

describe("a page that never reads", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  it("is cut off once its backlog passes the bound; a page that reads keeps its socket", async () => {
    const reader = new WebSocket(`${core.wsUrl}/ws`);
    let read = 0;
    reader.on("message", () => (read += 1));
    await new Promise((resolve) => reader.once("open", resolve));
    const stalled = await rawSocket(core, "/ws", [`Origin: http://127.0.0.1:${core.port}`]);
    stalled.pause();
    const open = () => core.state.system.uiClientCount();
    assert.equal(open(), 2);
    const change = { type: "task.updated", payload: { note: "x".repeat(256 * 1024) } };
    // Changes keep coming: at most 64 MiB of them, far beyond the bound.
    let sent = 0;
    while (open() === 2 && sent < 256) {
      core.broadcast(change);
      sent += 1;
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal(open(), 1, `still open after ${sent} changes of 256 KiB`);
    stalled.destroy();
    core.broadcast({ type: "task.updated", payload: {} });
    await new Promise<void>((resolve) => {
      const check = () => (read === sent + 1 ? resolve() : setImmediate(check));
      check();
    });
    reader.close();
  });
});

describe("many page sockets", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  /** A page that reads: its socket and how many messages it has received. */
  async function page() {
    const ws = new WebSocket(`${core.wsUrl}/ws`);
    const seen = { messages: 0 };
    ws.on("message", () => (seen.messages += 1));
    await new Promise((resolve, reject) => ws.once("open", resolve).once("error", reject));
    return { ws, seen };
  }

  /** A socket that never reads. */
  async function stalledSocket(): Promise<Socket> {
    const socket = await rawSocket(core, "/ws", [`Origin: http://127.0.0.1:${core.port}`]);
    socket.pause();
    return socket;
  }

  /** Resolves once `done` holds, checking after each turn of the event loop. */
  const until = (done: () => boolean) =>
    new Promise<void>((resolve) => {
      const check = () => (done() ? resolve() : setImmediate(check));
      check();
    });

  it("stay within their number; a page that connects at the bound is taken and gets the events", async () => {
    const early = await page();
    const stalled: Socket[] = [];
    try {
      for (let i = 0; i < MAX_UI_SOCKETS + 16; i++) stalled.push(await stalledSocket());
      assert.equal(core.uiSockets.count(), MAX_UI_SOCKETS);
      // The page that was there first keeps its socket; the newest of the flood made room.
      assert.equal(early.ws.readyState, WebSocket.OPEN);
      const late = await page();
      assert.equal(core.uiSockets.count(), MAX_UI_SOCKETS);
      core.broadcast({ type: "task.updated", payload: {} });
      await until(() => early.seen.messages === 1 && late.seen.messages === 1);
      late.ws.close();
    } finally {
      for (const socket of stalled) socket.destroy();
      early.ws.close();
    }
    await until(() => core.uiSockets.count() === 0);
    await healthy(core);
  });

  it("keep what all of them leave unread within one bound; a page that reads keeps its socket", async () => {
    const reader = await page();
    const stalled: Socket[] = [];
    for (let i = 0; i < 8; i++) stalled.push(await stalledSocket());
    assert.equal(core.uiSockets.count(), 9);
    const change = { type: "task.updated", payload: { note: "x".repeat(256 * 1024) } };
    // Eight sockets of up to 4 MiB each would leave twice the bound unread.
    let sent = 0;
    let most = 0;
    while (core.uiSockets.count() > 1 && sent < 512) {
      core.broadcast(change);
      sent += 1;
      most = Math.max(most, core.uiSockets.unsent());
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.ok(most <= UI_SOCKETS_MAX_UNSENT_TOTAL, `${most} bytes unread at once`);
    assert.equal(core.uiSockets.count(), 1, `still open after ${sent} changes of 256 KiB`);
    await until(() => reader.seen.messages === sent);
    for (const socket of stalled) socket.destroy();
    reader.ws.close();
    await healthy(core);
  });
});

describe("oversized requests", () => {
  let core: RunningStandin;
  let staticDir: string;
  before(async () => {
    staticDir = mkdtempSync(join(tmpdir(), "standin-static-"));
    // A file that exists but cannot be read.
    symlinkSync("/proc/self/mem", join(staticDir, "broken.js"));
    core = await startTestStandin({ staticDir });
  });
  after(() => core.close());

  it("a body over 1 MiB gets 413 with a German message", async () => {
    const res = await fetch(`${core.httpUrl}/api/v1/auth/session/pin`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ userId: "user-anna", pin: "x".repeat(2 << 20) }),
    });
    assert.equal(res.status, 413);
    const body = (await res.json()) as { error: { code: string; message: string } };
    assert.equal(body.error.code, "PAYLOAD_TOO_LARGE");
    assert.match(body.error.message, /zu groß/);
    await healthy(core);
  });

  /**
   * Sends a request on a raw connection and reads nothing until it has sent all it means to (or the
   * server has ended the connection); resolves with the server's answer once it is complete.
   */
  function rawRequest(headers: string[], body: (socket: Socket) => Promise<void>): Promise<string> {
    return new Promise((resolve, reject) => {
      const socket = connect(core.port, "127.0.0.1");
      let seen = "";
      socket.pause();
      socket.on("data", (chunk: Buffer) => {
        seen += chunk.toString("latin1");
        // The answer is sent in chunks; the empty chunk ends it.
        if (seen.endsWith("\r\n0\r\n\r\n")) {
          resolve(seen);
          socket.destroy();
        }
      });
      socket.on("error", reject);
      socket.on("close", () => resolve(seen));
      socket.write(
        [`POST /api/v1/auth/session/pin HTTP/1.1`, `Host: 127.0.0.1:${core.port}`, ...headers, "", ""].join("\r\n"),
      );
      void body(socket).then(() => socket.resume());
    });
  }

  /** Writes `count` blocks of 64 KiB, waiting whenever the connection is full. */
  async function sendBlocks(socket: Socket, count: number, frame: (block: Buffer) => Buffer[]): Promise<void> {
    const block = Buffer.alloc(64 * 1024, 0x61);
    for (let i = 0; i < count && !socket.destroyed; i++) {
      let ready = true;
      for (const part of frame(block)) ready = socket.write(part);
      if (!ready) await new Promise((resolve) => socket.once("drain", resolve).once("close", resolve));
    }
  }

  const BLOCKS = 512; // 32 MiB
  // Each case: what is sent, its headers, how its body is sent, and whether "100 Continue" comes first
  // (only for a body whose size is unknown until it has been read).
  const oversized: [string, string[], (socket: Socket) => Promise<void>, boolean?][] = [
    // The client waits for "100 Continue" before it sends the body, and never gets it.
    [
      "asked for with Expect: 100-continue",
      [`Content-Length: ${BLOCKS << 16}`, "Expect: 100-continue"],
      async () => {},
    ],
    [
      "sent at once with its length",
      [`Content-Length: ${BLOCKS << 16}`],
      (socket) => sendBlocks(socket, BLOCKS, (b) => [b]),
    ],
    [
      "sent in chunks after asking with Expect: 100-continue",
      ["Transfer-Encoding: chunked", "Expect: 100-continue"],
      async (socket) => {
        await sendBlocks(socket, BLOCKS, (b) => [Buffer.from(`${b.length.toString(16)}\r\n`), b, Buffer.from("\r\n")]);
        if (!socket.destroyed) socket.write("0\r\n\r\n");
      },
      true,
    ],
    [
      "sent in chunks without a length",
      ["Transfer-Encoding: chunked"],
      async (socket) => {
        await sendBlocks(socket, BLOCKS, (b) => [Buffer.from(`${b.length.toString(16)}\r\n`), b, Buffer.from("\r\n")]);
        if (!socket.destroyed) socket.write("0\r\n\r\n");
      },
    ],
  ];
  for (const [name, headers, body, interim] of oversized) {
    it(`a body over 1 MiB ${name} is answered 413, and the client reads that answer`, async () => {
      const seen = await rawRequest(["Content-Type: application/json", ...headers], body);
      const answer = interim ? seen.replace(/^HTTP\/1\.1 100 Continue\r\n\r\n/, "") : seen;
      assert.match(answer, /^HTTP\/1\.1 413 /);
      assert.match(seen, /PAYLOAD_TOO_LARGE/);
      await healthy(core);
    });
  }

  it("a file that cannot be read ends that answer only", async () => {
    await fetch(`${core.httpUrl}/f/demo/broken.js`).then(
      (res) => res.arrayBuffer(),
      () => null,
    );
    await healthy(core);
  });

  const csvCases: [string, string, RegExp][] = [
    ["20,000 empty lines", "\n".repeat(20_000), /mehr als 2000 Zeilen/],
    ["3,000 lessons", "Mo,1,08:00,08:45,M\n".repeat(3000), /mehr als 2000 Zeilen/],
    ["300 KB in one line", "x".repeat(300 * 1024), /zu groß/],
  ];
  for (const [name, csv, message] of csvCases) {
    it(`a CSV preview of ${name} is refused with 400`, async () => {
      const anna = await signIn(core, "user-anna", "1234");
      const answer = await call(core, "POST", "/timetables/csv/preview", { token: anna, body: { csv } });
      assert.equal(answer.status, 400);
      assert.equal(answer.body.error?.code, "CSV_TOO_LARGE");
      assert.match(answer.body.error!.message, message);
      await healthy(core);
    });
  }

  it("a CSV preview names lines correctly after blank and quoted multi-line cells", async () => {
    const anna = await signIn(core, "user-anna", "1234");
    const csv = 'Montag,1,08:00,08:45,"Ma\nthe"\n\n\nxx,2,09:00,09:45,Kunst\n';
    const answer = await call(core, "POST", "/timetables/csv/preview", { token: anna, body: { csv } });
    const data = answer.body.data as { summary: { errors: string[] } };
    assert.deepEqual(data.summary.errors, ["Zeile 5: Unbekannter Wochentag „xx“."]);
  });
});
