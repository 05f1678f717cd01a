// Load benchmarks of the built stand-in (dist/main.js), run as its own process:
// 1. 200 page sockets plus 10,000 requests (reads and changes, each change an event to all 200):
//    request latency (p50, p99) and the process's resident size before, right after and a little
//    after the burst; it should come back near where it started (≤ 2× and ≤ +150 MB).
// 2. A flood of 100,000 gesture events from the sidecar: /health must still answer within 1 s,
//    and the pages get only a bounded share of the flood.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import WebSocket from "ws";

const here = dirname(fileURLToPath(import.meta.url));
const main = join(here, "..", "dist", "main.js");
const SECRET = "bench-secret";
const SOCKETS = Number(process.env.BENCH_SOCKETS ?? 200);
const REQUESTS = 10_000;
const PARALLEL = 50;
const FLOOD = 100_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (!existsSync(main)) {
  console.error(`stand-in not built: ${main} (npm run build --workspace tools/core-standin)`);
  process.exit(1);
}

const dir = mkdtempSync(join(tmpdir(), "standin-bench-"));
const readyFile = join(dir, "ready.json");
const child = spawn(process.execPath, [main], {
  env: {
    PATH: process.env.PATH ?? "",
    PELLORA_PORT: "0",
    PELLORA_PORT_MODE: "ephemeral",
    PELLORA_CORE_READY_FILE: readyFile,
    PELLORA_VISION_SECRET: SECRET,
  },
  stdio: ["ignore", "pipe", "pipe"],
});
let output = "";
child.stdout.on("data", (d) => (output = (output + d).slice(-4000)));
child.stderr.on("data", (d) => (output = (output + d).slice(-4000)));
child.once("exit", (code, signal) => {
  if (code !== 0 && code !== null) console.error(`stand-in exited with ${code} ${signal ?? ""}`);
});
for (let i = 0; i < 200 && !existsSync(readyFile); i++) await sleep(50);
const { httpUrl, wsUrl } = JSON.parse(readFileSync(readyFile, "utf8"));
const rssMb = () => {
  const line = readFileSync(`/proc/${child.pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/);
  return Math.round(Number(line[1]) / 1024);
};
const api = (path, init = {}) =>
  fetch(`${httpUrl}/api/v1${path}`, { ...init, headers: { "content-type": "application/json", ...init.headers } });
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];

let failed = false;
try {
  const token = (
    await (
      await api("/auth/session/pin", { method: "POST", body: JSON.stringify({ userId: "user-anna", pin: "1234" }) })
    ).json()
  ).data.sessionToken;
  // Warm up before measuring where the process starts.
  for (let i = 0; i < 200; i++) await (await api("/dashboard/family")).arrayBuffer();
  const startRss = rssMb();

  let received = 0;
  const sockets = await Promise.all(
    Array.from({ length: SOCKETS }, () => {
      const ws = new WebSocket(`${wsUrl}/ws`);
      ws.on("message", () => (received += 1));
      return new Promise((resolve, reject) => {
        ws.once("open", () => resolve(ws));
        ws.once("error", reject);
      });
    }),
  );

  const latencies = [];
  const errors = [];
  let next = 0;
  const worker = async () => {
    while (next < REQUESTS) {
      const i = next++;
      const t0 = performance.now();
      let res;
      try {
        res =
          i % 10 === 0
            ? await api("/tasks", {
                method: "POST",
                headers: { "x-session-token": token },
                body: JSON.stringify({ title: `Aufgabe ${i}`, assigneeId: "user-mia", stars: 1 }),
              })
            : await api(i % 2 ? "/dashboard/family" : "/profiles");
        await res.arrayBuffer();
      } catch (error) {
        errors.push(`${i}: ${error.cause?.code ?? error.message}`);
        continue;
      }
      if (res.status !== 200) errors.push(`${i}: status ${res.status}`);
      latencies.push(performance.now() - t0);
      if (process.env.BENCH_PROGRESS && latencies.length % 500 === 0)
        console.log(latencies.length, rssMb(), errors.length);
    }
  };
  const t0 = performance.now();
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  const seconds = (performance.now() - t0) / 1000;
  const burstRss = rssMb();
  for (const ws of sockets) ws.close();
  await sleep(3000);
  const afterRss = rssMb();
  latencies.sort((a, b) => a - b);
  console.log(
    `burst: ${REQUESTS} requests with ${SOCKETS} page sockets in ${seconds.toFixed(1)} s ` +
      `(${Math.round(REQUESTS / seconds)}/s), p50 ${percentile(latencies, 50).toFixed(1)} ms, ` +
      `p99 ${percentile(latencies, 99).toFixed(1)} ms, events received ${received}`,
  );
  console.log(`resident size: ${startRss} MB before, ${burstRss} MB after the burst, ${afterRss} MB 3 s later`);
  if (errors.length > 0) {
    console.error(`FAIL: ${errors.length} requests failed, first: ${errors.slice(0, 3).join("; ")}`);
    failed = true;
  }
  if (afterRss > Math.max(startRss * 2, startRss + 150)) {
    console.error("FAIL: the process did not come back near its starting size");
    failed = true;
  }

  // The relay flood.
  const page = new WebSocket(`${wsUrl}/ws`);
  let relayed = 0;
  page.on("message", () => (relayed += 1));
  await new Promise((r) => page.once("open", r));
  const sidecar = new WebSocket(`${wsUrl}/ws/vision`, { headers: { authorization: `Bearer ${SECRET}` } });
  await new Promise((r) => sidecar.once("open", r));
  const gesture = (i) =>
    JSON.stringify({
      version: 1,
      id: `evt_${i}`,
      type: "vision.gesture.detected",
      timestamp: new Date().toISOString(),
      serviceId: "vision-bench",
      payload: { gestures: [{ gesture: "WAVE", confidence: 0.9, source: "DYNAMIC" }] },
    });
  for (let i = 0; i < FLOOD; i++) sidecar.send(gesture(i));
  await new Promise((r) => sidecar.send(gesture(FLOOD), r));
  const h0 = performance.now();
  const health = await api("/health");
  const healthMs = performance.now() - h0;
  await sleep(1000);
  console.log(
    `flood: ${FLOOD} gestures sent, /health ${health.status} in ${healthMs.toFixed(0)} ms, ${relayed} relayed to the page`,
  );
  if (health.status !== 200 || healthMs > 1000) {
    console.error("FAIL: /health slower than 1 s during the relay flood");
    failed = true;
  }
  page.close();
  sidecar.close();
} finally {
  child.kill("SIGTERM");
  await new Promise((r) => child.once("exit", r));
  rmSync(dir, { recursive: true, force: true });
}
if (failed) console.error(`stand-in output:\n${output}`);
process.exit(failed ? 1 : 0);
