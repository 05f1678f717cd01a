// Calendar benchmark: a month view with 500 events mounted afresh in Chromium, from the render
// call to a laid-out page and to the next drawn frame (median of several mounts).
import { join, resolve } from "node:path";

import { buildPreview, serveFolder } from "../preview/buildPreview.mjs";
import { kioskDir, startBrowser } from "../tests/browser/harness.mjs";

const EVENTS = 500;
const TARGET_MS = 200;
const RUNS = 9;

const outDir = join(resolve(kioskDir, "..", "..", "build"), "preview", "calendar-bench");
const server = await serveFolder(await buildPreview("calendar", outDir));
const browser = await startBrowser();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${server.url}?mode=MONTH&date=2026-03-04&events=0`);
  await page.waitForSelector('[data-testid="calendar-range-title"]');
  // One mount to warm up the code paths, then the measured ones.
  await page.evaluate((n) => window.__benchMonth(n), EVENTS);
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await page.evaluate((n) => window.__benchMonth(n), EVENTS));
  const chips = await page.$$eval('[data-testid^="calendar-month-cell-"] button', (b) => b.length);
  const median = (key) => runs.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  const layout = median("layoutMs");
  const frame = median("frameMs");
  console.log(`month view, ${EVENTS} events (${chips} buttons drawn), ${RUNS} mounts:`);
  console.log(`  to layout: ${runs.map((r) => r.layoutMs.toFixed(0)).join(", ")} ms`);
  console.log(`  to frame:  ${runs.map((r) => r.frameMs.toFixed(0)).join(", ")} ms`);
  const failed = !(frame <= TARGET_MS);
  console.log(
    `${failed ? "FAIL" : "PASS"} calendar_month_500_events_render: ${frame.toFixed(1)} ms to frame, ${layout.toFixed(1)} ms to layout (target <= ${TARGET_MS} ms)`,
  );
  process.exitCode = failed ? 1 : 0;
} finally {
  await browser.stop();
  await server.stop();
}
