import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import type { RunningStandin } from "../src/server";
import { parseLogLines } from "../src/system/logs";
import { call, signIn, startTestStandin } from "./helpers";

type Paged = { data: Record<string, unknown>[]; meta: { count: number; nextCursor: string | null } };

describe("rights of the system endpoints", () => {
  let core: RunningStandin;
  let anna: string;
  let ben: string;
  let tom: string;
  before(async () => {
    core = await startTestStandin({ system: { backupMs: 0 } });
    anna = await signIn(core, "user-anna", "1234");
    ben = await signIn(core, "user-ben", "5678");
    tom = await signIn(core, "user-tom", "2468");
  });
  after(() => core.close());

  const endpoints: [string, string, unknown?][] = [
    ["GET", "/system/diagnostics"],
    ["POST", "/sync/retry-failed"],
    ["GET", "/sync/jobs"],
    ["GET", "/update/state"],
    ["GET", "/update/install-status"],
    ["GET", "/backup"],
    ["GET", "/system-logs"],
    ["GET", "/audit-logs"],
  ];
  for (const [method, path] of endpoints) {
    it(`${method} ${path}: 401 without a session, 403 for a child and a parent without the right, 200 for admin`, async () => {
      assert.equal((await call(core, method, path)).status, 401);
      assert.equal((await call(core, method, path, { token: tom })).status, 403);
      assert.equal((await call(core, method, path, { token: ben })).status, 403);
      assert.equal((await call(core, method, path, { token: anna })).status, 200);
    });
  }

  it("restart and shutdown need their own right: admin alone is refused with the code in the message", async () => {
    const restart = await call(core, "POST", "/settings/restart", { token: ben });
    assert.equal(restart.status, 403);
    assert.match(restart.body.error!.message, /RUNTIME_RESTART_PERMISSION_REQUIRED/);
    const shutdown = await call(core, "POST", "/settings/shutdown", { token: ben, body: { pin: "5678" } });
    assert.equal(shutdown.status, 403);
    assert.match(shutdown.body.error!.message, /RUNTIME_SHUTDOWN_PERMISSION_REQUIRED/);
    // Without a supervisor there is no one to ask.
    const alone = await call(core, "POST", "/settings/restart", { token: anna });
    assert.equal(alone.status, 409);
    assert.match(alone.body.error!.message, /RUNTIME_SUPERVISOR_NOT_AVAILABLE/);
    const denied = (await call(core, "GET", "/audit-logs?actionGroup=SYSTEM", { token: anna })).body as Paged;
    const actions = denied.data.map((e) => e.action);
    assert.ok(actions.includes("RUNTIME_RESTART_DENIED"));
    assert.ok(actions.includes("RUNTIME_SHUTDOWN_DENIED"));
  });
});

describe("restart and shutdown under the supervisor", () => {
  let core: RunningStandin;
  let anna: string;
  const runtimeDir = mkdtempSync(join(tmpdir(), "pellora-runtime-"));
  before(async () => {
    core = await startTestStandin({ system: { runtimeDir } });
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  it("a wrong PIN leaves no request; the right one leaves the shutdown request with its five keys", async () => {
    const wrong = await call(core, "POST", "/settings/shutdown", { token: anna, body: { pin: "0000" } });
    assert.equal(wrong.status, 403);
    assert.match(wrong.body.error!.message, /RUNTIME_SHUTDOWN_PIN_INVALID/);
    assert.equal(existsSync(join(runtimeDir, "shutdown-request.json")), false);

    const ok = await call(core, "POST", "/settings/shutdown", { token: anna, body: { pin: "1234" } });
    assert.equal(ok.status, 200);
    const request = JSON.parse(readFileSync(join(runtimeDir, "shutdown-request.json"), "utf8")) as Record<
      string,
      unknown
    >;
    assert.deepEqual(Object.keys(request).sort(), ["actorUserId", "familyId", "reason", "requestId", "requestedAt"]);
    assert.equal(request.actorUserId, "user-anna");
    assert.ok(Object.values(request).every((v) => typeof v === "string"));
    assert.equal(existsSync(join(runtimeDir, "shutdown-request.json.tmp")), false);
  });

  it("a restart leaves the restart request", async () => {
    assert.equal((await call(core, "POST", "/settings/restart", { token: anna })).status, 200);
    const request = JSON.parse(readFileSync(join(runtimeDir, "restart-request.json"), "utf8")) as Record<
      string,
      unknown
    >;
    assert.match(String(request.requestedAt), /^[0-9]+$/);
    assert.equal(request.targetVersion, null);
  });
});

describe("update install", () => {
  let core: RunningStandin;
  let anna: string;
  let clock = Date.parse("2026-03-02T10:00:00Z");
  before(async () => {
    core = await startTestStandin({ now: () => clock, system: { updateStepMs: 1000, backupMs: 0 } });
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  const status = async () =>
    (await call(core, "GET", "/update/install-status", { token: anna })).body.data as Record<string, unknown>;

  it("runs its steps one after the other, stages the version, and the restart activates it", async () => {
    assert.deepEqual(await status(), {
      phase: "idle",
      phaseText: "",
      targetVersion: null,
      restartRequired: false,
      error: null,
    });
    const start = await call(core, "POST", "/update/install", { token: anna });
    assert.equal(start.status, 200);
    const phases: string[] = [];
    for (let i = 0; i < 6; i++) {
      const s = await status();
      phases.push(`${String(s.phase)}:${String(s.phaseText)}`);
      clock += 1000;
    }
    assert.deepEqual(phases, [
      "backup:Sicherung vor dem Update wird erstellt",
      "download:Version 1.5.0 wird heruntergeladen (30 %)",
      "download:Version 1.5.0 wird heruntergeladen (80 %)",
      "verify:Signatur wird geprüft",
      "unpack:Dateien werden entpackt",
      "staged:Version 1.5.0 ist bereit",
    ]);
    // A second install while one waits for the restart is refused.
    assert.equal((await call(core, "POST", "/update/install", { token: anna })).status, 409);
    assert.equal(((await call(core, "GET", "/backup", { token: anna })).body.data as unknown[]).length, 1);

    const state = (await call(core, "GET", "/update/state", { token: anna })).body.data as Record<string, unknown>;
    assert.equal(state.restartRequired, true);
    assert.equal((await call(core, "POST", "/update/restart", { token: anna })).status, 200);
    const after = (await call(core, "GET", "/update/state", { token: anna })).body.data as Record<string, unknown>;
    assert.deepEqual(after, {
      configured: true,
      updateAvailable: false,
      currentVersion: "1.5.0",
      latestVersion: "1.5.0",
      restartRequired: false,
    });
    assert.equal((await status()).phase, "idle");
    assert.equal((await call(core, "POST", "/update/restart", { token: anna })).status, 409);
  });
});

describe("backups", () => {
  let core: RunningStandin;
  let anna: string;
  before(async () => {
    core = await startTestStandin({ system: { backupMs: 0 } });
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  it("a restore with the backup's path alone puts the family data back as the backup holds it", async () => {
    const made = await call(core, "POST", "/backup", { token: anna });
    assert.equal(made.status, 200);
    const backup = made.body.data as { filePath: string; fileName: string };
    assert.match(backup.fileName, /^pellora-backup-\d{8}T\d{6}-[0-9a-f]{8}\.json$/);
    const taskCount = core.state.data.tasks.length;
    core.state.data.tasks.splice(0, taskCount);
    const ben = await signIn(core, "user-ben", "5678");
    const tom = await signIn(core, "user-tom", "2468");

    for (const [token, body, status, code] of [
      [undefined, { filePath: backup.filePath }, 401, "UNAUTHORIZED"],
      [tom, { filePath: backup.filePath }, 403, "FORBIDDEN"],
      [ben, { filePath: backup.filePath }, 403, "FORBIDDEN"],
      [anna, { filePath: "backups/none.json" }, 404, "NOT_FOUND"],
      [anna, {}, 400, "VALIDATION_ERROR"],
    ] as const) {
      const answer = await call(core, "POST", "/backup/restore", { token, body });
      assert.equal(answer.status, status);
      assert.equal(answer.body.error!.code, code);
    }
    assert.equal(core.state.data.tasks.length, 0);

    const restored = await call(core, "POST", "/backup/restore", { token: anna, body: { filePath: backup.filePath } });
    assert.equal(restored.status, 200);
    assert.equal((restored.body.data as { filePath: string }).filePath, backup.filePath);
    assert.equal(core.state.data.tasks.length, taskCount);
  });
});

describe("sync queue", () => {
  let core: RunningStandin;
  let anna: string;
  before(async () => {
    core = await startTestStandin();
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  const jobs = async (query = "") =>
    ((await call(core, "GET", `/sync/jobs${query}`, { token: anna })).body.data as { id: string }[]).map((j) => j.id);

  it("filters the jobs", async () => {
    const cases: [string, string[]][] = [
      ["", ["sync-3", "sync-4", "sync-2", "sync-1", "sync-5"]],
      ["?status=FAILED", ["sync-2"]],
      ["?provider=%20lmscloud%20", ["sync-4"]],
      ["?entityType=CALENDAR", ["sync-2"]],
      ["?operation=DELETE", ["sync-5"]],
      ["?limit=2", ["sync-3", "sync-4"]],
    ];
    for (const [query, expected] of cases) assert.deepEqual(await jobs(query), expected, query);
    for (const bad of ["?limit=0", "?limit=101", "?status=LOST", "?operation=MOVE"]) {
      assert.equal((await call(core, "GET", `/sync/jobs${bad}`, { token: anna })).status, 400, bad);
    }
  });

  it("a retry puts the failed jobs back into the queue and shows in the diagnostics and the audit", async () => {
    const before = (await call(core, "GET", "/system/diagnostics", { token: anna })).body.data as Record<
      string,
      unknown
    >;
    assert.equal(before.failedSyncCount, 1);
    const retry = await call(core, "POST", "/sync/retry-failed", { token: anna });
    assert.equal((retry.body.data as { retried: number }).retried, 1);
    const after = (await call(core, "GET", "/system/diagnostics", { token: anna })).body.data as {
      failedSyncCount: number;
      events: { websocket: { lastBroadcastEventName: string | null } };
    };
    assert.equal(after.failedSyncCount, 0);
    assert.equal(after.events.websocket.lastBroadcastEventName, "sync.retried");
    assert.deepEqual(await jobs("?status=FAILED"), []);
    const audit = (await call(core, "GET", "/audit-logs?actionGroup=SYNC&limit=1", { token: anna })).body as Paged;
    assert.equal(audit.data[0]!.action, "SYNC_MANUAL_RETRY");
    assert.equal(audit.data[0]!.actorUserId, "user-anna");
    assert.deepEqual(audit.data[0]!.metadata, { retried: 1 });
  });
});

describe("system log from the supervisor's log folder", () => {
  let core: RunningStandin;
  let anna: string;
  const logDir = mkdtempSync(join(tmpdir(), "pellora-logs-"));
  const record = (timestamp: string, component: string, severity: string, message: string, extra = {}) =>
    JSON.stringify({
      component,
      fields: {},
      message,
      pid: 42,
      runtimeInstanceId: "run-1",
      severity,
      stream: "stdout",
      timestamp,
      ...extra,
    });
  before(async () => {
    writeFileSync(
      join(logDir, "supervisor.log.jsonl"),
      [
        record("2026-03-02T08:00:00+00:00", "supervisor", "info", "pellora-supervisor starting"),
        "not json",
        record("2026-03-02T08:00:01+00:00", "supervisor", "debug", "tick"),
        record("2026-03-02T08:00:02+00:00", "supervisor", "info", "core ready", { fields: { port: 43120 } }),
        '{"component":"supervisor","message":"half',
      ].join("\n"),
    );
    writeFileSync(
      join(logDir, "vision.err.log.jsonl"),
      record("2026-03-02T08:00:03+00:00", "vision", "error", "camera lost", { stream: "stderr", pid: 0 }) + "\n",
    );
    writeFileSync(
      join(logDir, "vision.err.log.jsonl.1"),
      record("2026-03-01T08:00:00+00:00", "vision", "error", "old"),
    );
    core = await startTestStandin({ system: { logDir } });
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  const messages = async (query: string) =>
    ((await call(core, "GET", `/system-logs${query}`, { token: anna })).body as Paged).data.map((r) => r.message);

  it("filters the records of the current files, newest first, skipping lines that are no record", async () => {
    const cases: [string, string[]][] = [
      ["", ["camera lost", "core ready", "pellora-supervisor starting"]],
      ["?severity=debug", ["tick"]],
      ["?severity=error&severity=info", ["camera lost", "core ready", "pellora-supervisor starting"]],
      ["?component=vision", ["camera lost"]],
      ["?component=core", []],
      ["?query=43120", ["core ready"]],
      ["?query=%20CAMERA%20", ["camera lost"]],
      ["?from=2026-03-02T08:00:02.000Z", ["camera lost", "core ready"]],
      ["?to=2026-03-02T08:00:00.000Z", ["pellora-supervisor starting"]],
    ];
    for (const [query, expected] of cases) assert.deepEqual(await messages(query), expected, query);
    assert.equal((await call(core, "GET", "/system-logs?component=kernel", { token: anna })).status, 400);
  });

  it("pages by cursor", async () => {
    const first = (await call(core, "GET", "/system-logs?limit=2", { token: anna })).body as Paged;
    assert.deepEqual(
      first.data.map((r) => r.message),
      ["camera lost", "core ready"],
    );
    assert.equal(first.meta.nextCursor, "2");
    const second = (await call(core, "GET", "/system-logs?limit=2&cursor=2", { token: anna })).body as Paged;
    assert.deepEqual(
      second.data.map((r) => r.message),
      ["pellora-supervisor starting"],
    );
    assert.equal(second.meta.nextCursor, null);
    assert.equal(second.data[0]!.id, "supervisor.log.jsonl:1");
  });

  it("a record without a usable pid keeps null; a line of a megabyte with control characters stays one record", () => {
    const long = `${"x".repeat(1 << 20)}\u0007\u001b[31m`;
    const [one, two] = parseLogLines(
      "core.log.jsonl",
      [
        record("2026-03-02T08:00:00+00:00", "core", "info", long),
        record("2026-03-02T08:00:00+00:00", "core", "info", "no pid", { pid: null, fields: undefined }),
      ].join("\n"),
    );
    assert.equal(one!.message, long);
    assert.equal(two!.pid, null);
    assert.deepEqual(two!.fields, {});
  });
});

describe("audit log", () => {
  let core: RunningStandin;
  let anna: string;
  before(async () => {
    core = await startTestStandin();
    anna = await signIn(core, "user-anna", "1234");
  });
  after(() => core.close());

  const page = async (query: string) => (await call(core, "GET", `/audit-logs${query}`, { token: anna })).body as Paged;

  it("records parents' sign-ins: a wrong PIN without an actor, a right one with the parent", async () => {
    assert.equal(
      (await call(core, "POST", "/auth/session/pin", { body: { userId: "user-ben", pin: "0000" } })).status,
      200,
    );
    await signIn(core, "user-ben", "5678");
    const { data } = await page("?actionGroup=AUTH&limit=2");
    assert.deepEqual(
      data.map((e) => [e.action, e.actorUserId, e.entityId]),
      [
        ["PARENT_LOGIN_SUCCEEDED", "user-ben", "user-ben"],
        ["PARENT_LOGIN_FAILED", null, "user-ben"],
      ],
    );
  });

  it("filters by area, person and time, and pages by cursor", async () => {
    const cases: [string, (e: Record<string, unknown>) => boolean][] = [
      ["?actionGroup=AUTH", (e) => ["PARENT_LOGIN_SUCCEEDED", "PARENT_LOGIN_FAILED"].includes(String(e.action))],
      ["?actorUserId=SYSTEM", (e) => e.actorUserId === null],
      ["?actorUserId=user-ben", (e) => e.actorUserId === "user-ben"],
      ["?entityType=FACE_IDENTITY", (e) => e.action === "FACE_IDENTITY_ENROLLED"],
      ["?action=NOTE_CREATED", (e) => e.entityType === "NOTE_BOARD_ITEM"],
    ];
    for (const [query, holds] of cases) {
      const { data } = await page(`${query}&limit=200`);
      assert.ok(data.length > 0, query);
      assert.ok(data.every(holds), query);
    }
    const recent = new Date(Date.now() - 60 * 60_000).toISOString();
    assert.deepEqual(
      (await page(`?from=${recent}`)).data.map((e) => e.action).filter((a) => !String(a).startsWith("PARENT_LOGIN")),
      ["TASK_STARS_AWARDED", "TASK_CREATED", "SYNC_MANUAL_RETRY"],
    );

    const first = await page("?limit=50");
    assert.equal(first.data.length, 50);
    assert.equal(first.meta.nextCursor, "50");
    const rest = await page("?limit=50&cursor=50");
    assert.equal(rest.meta.nextCursor, null);
    const ids = [...first.data, ...rest.data].map((e) => e.id);
    assert.equal(new Set(ids).size, ids.length);
    for (const bad of ["?limit=201", "?actionGroup=GAMES", "?cursor=abc", "?from=yesterday"]) {
      assert.equal((await call(core, "GET", `/audit-logs${bad}`, { token: anna })).status, 400, bad);
    }
  });
});
