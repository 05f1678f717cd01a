import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import WebSocket from "ws";

import { readConfig } from "../src/config";
import { FREE_FAILURES, pinMatches, PinThrottle } from "../src/pinCheck";
import { writeReadyFile } from "../src/readyFile";
import { type RunningStandin, startStandin } from "../src/server";
import { hasVisionBearer } from "../src/visionSocket";

const quiet = () => undefined;

describe("settings", () => {
  const defaults = { staticDir: null, version: "v" };
  const cases: [string, NodeJS.ProcessEnv, Partial<ReturnType<typeof readConfig> & object> | string][] = [
    ["defaults", {}, { port: 43120, portMode: "preferred_with_fallback", readyFile: null, visionSecret: null }],
    ["fixed port", { PELLORA_PORT_MODE: "fixed", PELLORA_PORT: "5000" }, { port: 5000, portMode: "fixed" }],
    ["ephemeral", { PELLORA_PORT_MODE: "ephemeral" }, { portMode: "ephemeral" }],
    ["bad port", { PELLORA_PORT: "abc" }, "invalid PELLORA_PORT: abc"],
    ["port too large", { PELLORA_PORT: "70000" }, "invalid PELLORA_PORT: 70000"],
    ["unknown mode", { PELLORA_PORT_MODE: "sometimes" }, "unknown PELLORA_PORT_MODE: sometimes"],
    [
      "passkey and session settings",
      {
        PELLORA_STANDIN_RP_ID: "kiosk.example",
        PELLORA_STANDIN_PASSKEY_ORIGINS: "https://kiosk.example, http://localhost:5173",
        PELLORA_STANDIN_SESSION_TTL_S: "60",
        PELLORA_STANDIN_TEST_CONTROL: "1",
      },
      {
        rpId: "kiosk.example",
        passkeyOrigins: ["https://kiosk.example", "http://localhost:5173"],
        sessionTtlMs: 60_000,
        testControl: true,
      },
    ],
    ["defaults of passkeys and sessions", {}, { rpId: "localhost", sessionTtlMs: 43_200_000, testControl: false }],
    ["session length of zero", { PELLORA_STANDIN_SESSION_TTL_S: "0" }, "invalid PELLORA_STANDIN_SESSION_TTL_S: 0"],
    [
      "session length not a number",
      { PELLORA_STANDIN_SESSION_TTL_S: "1h" },
      "invalid PELLORA_STANDIN_SESSION_TTL_S: 1h",
    ],
  ];
  for (const [name, env, expected] of cases) {
    it(name, () => {
      const config = readConfig(env, defaults);
      if (typeof expected === "string") assert.equal(config, expected);
      else assert.deepEqual({ ...(config as object), ...expected }, config);
    });
  }
});

describe("ready file", () => {
  it("is written whole and leaves no temporary file behind", () => {
    const dir = mkdtempSync(join(tmpdir(), "standin-ready-"));
    const path = join(dir, "core.ready.json");
    writeFileSync(path, "stale");
    writeReadyFile(path, { pid: 12, httpUrl: "http://127.0.0.1:1", wsUrl: "ws://127.0.0.1:1", port: 1, version: "v" });
    assert.deepEqual(JSON.parse(readFileSync(path, "utf8")), {
      pid: 12,
      httpUrl: "http://127.0.0.1:1",
      wsUrl: "ws://127.0.0.1:1",
      port: 1,
      version: "v",
    });
    assert.deepEqual(readdirSync(dir), ["core.ready.json"]);
  });

  it("fails without touching anything when the folder is missing", () => {
    const path = join(tmpdir(), "standin-missing-dir-x", "core.ready.json");
    assert.throws(() => writeReadyFile(path, { pid: 1, httpUrl: "h", wsUrl: "w", port: 1 }));
  });
});

describe("vision bearer", () => {
  const cases: [string | undefined, string | null, boolean][] = [
    ["Bearer s3cret", "s3cret", true],
    ["bearer s3cret", "s3cret", true],
    ["Bearer wrong", "s3cret", false],
    ["s3cret", "s3cret", false],
    [undefined, "s3cret", false],
    ["Bearer ", "", false],
    ["Bearer  s3cret", "s3cret", false],
    ["Bearer s3cret x", "s3cret x", true],
    ["Bearer x", null, false],
  ];
  for (const [header, secret, ok] of cases) {
    it(`${String(header)} with secret ${String(secret)} -> ${ok}`, () => {
      assert.equal(hasVisionBearer(header, secret), ok);
    });
  }
});

describe("server", () => {
  let core: RunningStandin;
  let staticDir: string;

  before(async () => {
    staticDir = mkdtempSync(join(tmpdir(), "standin-static-"));
    mkdirSync(join(staticDir, "assets"));
    writeFileSync(join(staticDir, "index.html"), "<!doctype html><title>app</title>");
    writeFileSync(join(staticDir, "assets", "app.js"), "console.log(1)");
    core = await startStandin({ port: 0, portMode: "ephemeral", visionSecret: "s3cret", staticDir, log: quiet });
  });
  after(() => core.close());

  const api = (path: string, init?: RequestInit) => fetch(`${core.httpUrl}/api/v1${path}`, init);

  it("listens on loopback and answers health", async () => {
    assert.match(core.httpUrl, /^http:\/\/127\.0\.0\.1:\d+$/);
    const res = await api("/health");
    assert.equal(res.status, 200);
    const body = (await res.json()) as { data: { status: string; service: string } };
    assert.equal(body.data.service, "pellora-server");
  });

  it("answers unknown endpoints with an error body", async () => {
    const res = await api("/nope");
    assert.equal(res.status, 404);
    assert.deepEqual(await res.json(), {
      error: { code: "NOT_FOUND", message: "Diesen Endpunkt gibt es nicht.", details: null },
    });
  });

  it("refuses a body that is not JSON", async () => {
    const res = await api("/kiosk/route", {
      method: "PUT",
      body: "{",
      headers: { "content-type": "application/json" },
    });
    assert.equal(res.status, 400);
  });

  it("records route reports and checks their body", async () => {
    const put = (body: unknown) =>
      api("/kiosk/route", {
        method: "PUT",
        body: JSON.stringify(body),
        headers: { "content-type": "application/json" },
      });
    assert.equal((await put({ route: "/parents?x=1" })).status, 200);
    assert.equal((await put({ route: "" })).status, 400);
    assert.deepEqual(core.state.routeReports.slice(-1), ["/parents?x=1"]);
  });

  it("applies the session rules: none, required, unknown, logout", async () => {
    assert.equal((await api("/users")).status, 401);
    assert.equal((await api("/users", { headers: { "x-session-token": "" } })).status, 401);
    assert.equal((await api("/session", { headers: { "x-session-token": "forged" } })).status, 401);
    assert.equal((await api("/session")).status, 200);

    const login = async (userId: string, pin?: string) =>
      (await (
        await api("/auth/session/pin", {
          method: "POST",
          body: JSON.stringify({ userId, pin }),
          headers: { "content-type": "application/json" },
        })
      ).json()) as { data: { authenticated: boolean; sessionToken: string | null; scope: string | null } };

    assert.equal((await login("user-anna", "0000")).data.authenticated, false);
    const parent = await login("user-anna", "1234");
    assert.equal(parent.data.scope, "PARENT");
    const child = await login("user-mia");
    assert.equal(child.data.scope, "SELF");

    const token = parent.data.sessionToken!;
    const users = await api("/users", { headers: { "x-session-token": token } });
    assert.equal(users.status, 200);
    const listed = (await users.json()) as { meta: { count: number } };
    assert.equal(listed.meta.count, 4);

    assert.equal((await api("/auth/session", { method: "DELETE", headers: { "x-session-token": token } })).status, 200);
    assert.equal((await api("/users", { headers: { "x-session-token": token } })).status, 401);
  });

  it("allows the kiosk origin, preflight included, and refuses others", async () => {
    const pre = await api("/kiosk/route", {
      method: "OPTIONS",
      headers: {
        origin: "pellora://localhost",
        "access-control-request-method": "PUT",
        "access-control-request-headers": "content-type,x-session-token",
      },
    });
    assert.equal(pre.status, 204);
    assert.equal(pre.headers.get("access-control-allow-origin"), "pellora://localhost");
    assert.match(pre.headers.get("access-control-allow-headers") ?? "", /x-session-token/);
    assert.match(pre.headers.get("access-control-allow-methods") ?? "", /PATCH/);

    const get = await api("/profiles", { headers: { origin: "pellora://localhost" } });
    assert.equal(get.headers.get("access-control-allow-origin"), "pellora://localhost");

    const foreign = await api("/auth/session/pin", {
      method: "POST",
      headers: { origin: "http://evil.test" },
      body: "{}",
    });
    assert.equal(foreign.status, 403);
    assert.equal(foreign.headers.get("access-control-allow-origin"), null);
  });

  it("serves the runtime configuration for a page id", async () => {
    const res = await fetch(`${core.httpUrl}/runtime-config/abc%20def`);
    assert.deepEqual(await res.json(), {
      coreHttpUrl: `${core.httpUrl}/api/v1`,
      coreWsUrl: `${core.wsUrl}/ws`,
      basePath: "/f/abc%20def",
    });
  });

  it("serves the front end with a fallback to index.html and stays inside its folder", async () => {
    const asset = await fetch(`${core.httpUrl}/f/demo/assets/app.js`);
    assert.equal(asset.headers.get("content-type"), "text/javascript; charset=utf-8");
    const deep = await fetch(`${core.httpUrl}/f/demo/parents/tasks`);
    assert.match(await deep.text(), /<title>app<\/title>/);
    const escape = await fetch(`${core.httpUrl}/f/demo/..%2F..%2F..%2Fetc%2Fpasswd`);
    assert.match(await escape.text(), /<title>app<\/title>/);
    const bare = await fetch(`${core.httpUrl}/f/demo`, { redirect: "manual" });
    assert.equal(bare.status, 301);
    assert.equal(bare.headers.get("location"), "/f/demo/");
  });

  it("answers a missing file under assets/ with 404, not with the page", async () => {
    for (const path of ["/f/demo/assets/missing.css", "/f/demo/assets/sub/missing.js"]) {
      const res = await fetch(`${core.httpUrl}${path}`);
      assert.equal(res.status, 404, path);
      assert.match(res.headers.get("content-type") ?? "", /^application\/json/);
    }
  });

  /** A raw request with the given Host header (fetch does not let a caller choose it). */
  const withHost = (host: string, path = "/api/v1/profiles", extra: Record<string, string> = {}) =>
    new Promise<number>((resolve, reject) => {
      const req = httpRequest(
        { host: "127.0.0.1", port: core.port, path, headers: { host, ...extra }, setHost: false },
        (res) => {
          res.resume();
          resolve(res.statusCode ?? 0);
        },
      );
      req.on("upgrade", (res, socket) => {
        socket.destroy();
        resolve(res.statusCode ?? 0);
      });
      req.on("error", reject);
      req.end();
    });

  it("answers only requests addressed to a loopback name", async () => {
    const cases: [string, number][] = [
      [`127.0.0.1:${core.port}`, 200],
      [`localhost:${core.port}`, 200],
      [`LOCALHOST:${core.port}`, 200],
      [`[::1]:${core.port}`, 200],
      ["127.0.0.1", 200],
      [`rebind.example:${core.port}`, 403],
      [`127.0.0.1.rebind.example:${core.port}`, 403],
      [`localhost.rebind.example`, 403],
      ["", 403],
    ];
    for (const [host, status] of cases) assert.equal(await withHost(host), status, host);
    const upgrade = {
      connection: "Upgrade",
      upgrade: "websocket",
      "sec-websocket-version": "13",
      "sec-websocket-key": "dGhlIHNhbXBsZSBub25jZQ==",
    };
    assert.equal(await withHost(`127.0.0.1:${core.port}`, "/ws", upgrade), 101);
    assert.equal(await withHost(`rebind.example:${core.port}`, "/ws", upgrade), 403);
  });

  const openSocket = (path: string, headers: Record<string, string>) =>
    new Promise<string>((resolve) => {
      const ws = new WebSocket(`${core.wsUrl}${path}`, { headers });
      ws.on("open", () => {
        ws.close();
        resolve("open");
      });
      ws.on("unexpected-response", (_req, res) => {
        resolve(String(res.statusCode));
        ws.terminate();
      });
      ws.on("error", () => resolve("error"));
    });

  const socketCases: [string, string, Record<string, string>, string][] = [
    ["ui socket from the kiosk", "/ws", { origin: "pellora://localhost" }, "open"],
    ["ui socket without origin", "/ws", {}, "open"],
    ["ui socket from a foreign page", "/ws", { origin: "http://evil.test" }, "403"],
    ["vision with the secret", "/ws/vision", { authorization: "Bearer s3cret" }, "open"],
    ["vision with a wrong secret", "/ws/vision", { authorization: "Bearer nope" }, "401"],
    ["vision without a secret", "/ws/vision", {}, "401"],
    ["unknown socket", "/ws/other", {}, "404"],
  ];
  for (const [name, path, headers, outcome] of socketCases) {
    it(name, async () => {
      assert.equal(await openSocket(path, headers), outcome);
    });
  }
});

describe("port modes", () => {
  it("falls back to a free port when the preferred one is taken, and fixed mode fails", async () => {
    const blocker = createServer();
    await new Promise<void>((r) => blocker.listen(0, "127.0.0.1", () => r()));
    const taken = (blocker.address() as { port: number }).port;
    try {
      const core = await startStandin({
        port: taken,
        portMode: "preferred_with_fallback",
        visionSecret: null,
        staticDir: null,
        log: quiet,
      });
      assert.notEqual(core.port, taken);
      await core.close();
      await assert.rejects(
        startStandin({ port: taken, portMode: "fixed", visionSecret: null, staticDir: null, log: quiet }),
        /EADDRINUSE/,
      );
    } finally {
      blocker.close();
    }
  });
});

describe("PIN checks", () => {
  it("compares whole PINs", () => {
    const cases: [string, string | undefined, boolean][] = [
      ["1234", "1234", true],
      ["1234", "1235", false],
      ["1234", "123", false],
      ["1234", "12345", false],
      ["1234", undefined, false],
      ["1234", "", false],
    ];
    for (const [expected, given, ok] of cases) assert.equal(pinMatches(expected, given), ok, `${expected} ${given}`);
  });

  it("makes a person wait after repeated failures, longer each time, and forgets them after a success", () => {
    let now = 0;
    const throttle = new PinThrottle(() => now);
    const waits: number[] = [];
    for (let i = 0; i < FREE_FAILURES + 3; i++) {
      now += throttle.waitFor("a");
      waits.push(throttle.record("a", false));
    }
    assert.deepEqual(waits, [0, 0, 1000, 2000, 4000, 8000]);
    assert.equal(throttle.waitFor("a"), 8000);
    assert.equal(throttle.waitFor("b"), 0);
    now += 8000;
    throttle.record("a", true);
    assert.equal(throttle.record("a", false), 0);
  });

  it("the sign-in refuses every PIN of a person while they wait, with a German 429", async () => {
    let now = 1_000_000;
    const core = await startStandin({
      port: 0,
      portMode: "ephemeral",
      visionSecret: null,
      staticDir: null,
      log: quiet,
      now: () => now,
    });
    try {
      const login = async (pin: string) => {
        const res = await fetch(`${core.httpUrl}/api/v1/auth/session/pin`, {
          method: "POST",
          body: JSON.stringify({ userId: "user-anna", pin }),
          headers: { "content-type": "application/json" },
        });
        const body = (await res.json()) as { data?: { authenticated: boolean }; error?: { message: string } };
        return { status: res.status, ok: body.data?.authenticated ?? false, message: body.error?.message };
      };
      // The README's allowance: after three wrong PINs the person waits.
      for (let i = 0; i < FREE_FAILURES; i++)
        assert.deepEqual(await login("0000"), { status: 200, ok: false, message: undefined });
      const refused = await login("1234");
      assert.equal(refused.status, 429);
      assert.equal(refused.message, "Zu viele falsche PINs. Bitte in 1 s erneut versuchen.");
      now += 1000;
      assert.equal((await login("1234")).ok, true);
    } finally {
      await core.close();
    }
  });
});
