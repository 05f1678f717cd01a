// Live-event benchmarks in Chromium against the stand-in: a burst of 100 change events costs one
// refetch per key group; two overlapping heart-rain bursts leave no long task (> 50 ms).
import { join, resolve } from "node:path";

import WebSocket from "ws";

import { buildPreview, serveFolder } from "../preview/buildPreview.mjs";
import { control, kioskDir, startBrowser, startCore, VISION_SECRET } from "../tests/browser/harness.mjs";

const BURST = 100;
const LONG_TASK_MS = 50;

const outDir = join(resolve(kioskDir, "..", "..", "build"), "preview", "live-bench");
const preview = await serveFolder(await buildPreview("live", outDir));
const core = await startCore({ PELLORA_STANDIN_ALLOWED_ORIGINS: new URL(preview.url).origin });
const browser = await startBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failed = false;
try {
  const { httpUrl, wsUrl } = core.ready;
  const page = await browser.context.newPage();
  await page.goto(
    `${preview.url}?http=${encodeURIComponent(`${httpUrl}/api/v1`)}&ws=${encodeURIComponent(`${wsUrl}/ws`)}`,
  );
  await page.locator('[data-testid="live-socket"][data-status="open"]').waitFor();
  await sleep(500);
  const before = await page.evaluate(() => ({ ...window.__liveFetches }));
  await control(core.ready, "ui-event", { name: "task.completed", repeat: BURST });
  await sleep(1500);
  const after = await page.evaluate(() => ({ ...window.__liveFetches }));
  const refetches = Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]]));
  const burstOk = ["tasks", "routines", "calendars", "calendar-events", "dashboard"].every((k) => refetches[k] === 1);
  failed ||= !burstOk;
  console.log(
    `${burstOk ? "PASS" : "FAIL"} live_refresh_burst_${BURST}: refetches per key group ${JSON.stringify(refetches)} (target 1 each)`,
  );

  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
  });
  const vision = new WebSocket(`${wsUrl}/ws/vision`, { headers: { authorization: `Bearer ${VISION_SECRET}` } });
  await new Promise((ok, fail) => {
    vision.once("open", ok);
    vision.once("error", fail);
  });
  const love = () =>
    vision.send(
      JSON.stringify({
        version: 1,
        id: `evt_${crypto.randomUUID()}`,
        type: "vision.gesture.detected",
        timestamp: new Date().toISOString(),
        serviceId: "vision-kiosk",
        payload: { gestures: [{ gesture: "ILOVEYOU", confidence: 0.95, source: "CANNED" }] },
      }),
    );
  love();
  await sleep(3100);
  love();
  await sleep(300);
  const hearts = await page.locator('[data-testid="heart-rain-heart"]').count();
  await sleep(4000);
  vision.close();
  const longTasks = await page.evaluate(() => window.__longTasks);
  const worst = longTasks.length ? Math.max(...longTasks) : 0;
  const rainOk = hearts === 44 && worst <= LONG_TASK_MS;
  failed ||= !rainOk;
  console.log(
    `${rainOk ? "PASS" : "FAIL"} heart_rain_two_bursts: ${hearts} hearts at the overlap, longest task ${worst.toFixed(0)} ms (${longTasks.length} long tasks; target none > ${LONG_TASK_MS} ms)`,
  );
} finally {
  await browser.stop();
  await core.stop();
  await preview.stop();
}
process.exitCode = failed ? 1 : 0;
