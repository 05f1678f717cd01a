// Benchmarks of the information widgets: each widget chunk of the built app stays within 60 KB
// Brotli (the map library has its own chunk), and the rain radar animating its 12 frames for a
// minute on the family board leaves the main thread free (no long task > 50 ms) and the heap flat.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { kioskDir, startBrowser, startCore } from "../tests/browser/harness.mjs";

const CHUNK_TARGET_BYTES = 60 * 1024;
const WIDGET_CHUNKS = [
  "WeatherWidgets",
  "RainRadarWidget",
  "FootballWidget",
  "NotesBoardWidget",
  "StarsSummaryWidget",
  "RadarMap",
];
const ANIMATION_MS = Number(process.env.PELLORA_RADAR_BENCH_MS ?? 60_000);
const WARM_UP_MS = 5_000;
const LONG_TASK_MS = 50;
const HEAP_GROWTH = 0.1;

let failed = false;
const report = (ok, line) => {
  failed ||= !ok;
  console.log(`${ok ? "PASS" : "FAIL"} ${line}`);
};

const assets = join(kioskDir, "dist", "assets");
const files = readdirSync(assets);
for (const name of WIDGET_CHUNKS) {
  const file = files.find((f) => f.startsWith(`${name}-`) && f.endsWith(".js"));
  if (!file) {
    report(false, `chunk_${name}: not found in dist/assets`);
    continue;
  }
  const size = brotliCompressSync(readFileSync(join(assets, file)), {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
  }).length;
  report(size < CHUNK_TARGET_BYTES, `chunk_${name}: ${size} B brotli (target < ${CHUNK_TARGET_BYTES} B)`);
}

const core = await startCore();
const browser = await startBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${core.ready.httpUrl}/f/bench/`);
  const radar = page.locator('[data-testid^="rain-radar-"]').first();
  await radar.waitFor();
  await radar.evaluate((el) => el.scrollIntoView({ block: "center" }));
  await radar.locator(".leaflet-tile-loaded").first().waitFor();
  const cdp = await browser.context.newCDPSession(page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize;
  };
  const slider = radar.getByRole("slider", { name: "Radar-Zeit" });
  await sleep(WARM_UP_MS);
  const startHeap = await heap();
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
  });
  const seen = new Set();
  const until = Date.now() + ANIMATION_MS;
  while (Date.now() < until) {
    seen.add(await slider.inputValue());
    await sleep(450);
  }
  const endHeap = await heap();
  const longTasks = await page.evaluate(() => window.__longTasks);
  const worst = longTasks.length ? Math.max(...longTasks) : 0;
  report(seen.size === 12, `radar_frames_shown: ${seen.size} of 12 frames in ${ANIMATION_MS / 1000} s`);
  report(
    worst <= LONG_TASK_MS,
    `radar_long_tasks: longest ${worst.toFixed(0)} ms (${longTasks.length} long tasks; target none > ${LONG_TASK_MS} ms)`,
  );
  const growth = (endHeap - startHeap) / startHeap;
  report(
    growth <= HEAP_GROWTH,
    `radar_heap: ${(startHeap / 1e6).toFixed(1)} MB -> ${(endHeap / 1e6).toFixed(1)} MB (${(growth * 100).toFixed(1)} %, target <= ${HEAP_GROWTH * 100} %)`,
  );
} finally {
  await browser.stop();
  await core.stop();
}
process.exitCode = failed ? 1 : 0;
