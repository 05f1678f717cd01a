// Front-end benchmarks: the initial download (JS + CSS, Brotli) of the built app, and the
// time from navigation to the first rendered route in Chromium against the stand-in core.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { kioskDir, startBrowser, startCore } from "../tests/browser/harness.mjs";

const SIZE_TARGET_BYTES = 150 * 1024;
const FIRST_ROUTE_TARGET_MS = 1000;
const RUNS = 7;

function initialAssetBytes() {
  const dist = join(kioskDir, "dist");
  const html = readFileSync(join(dist, "index.html"), "utf8");
  // The page's loader script names the initial stylesheets and scripts ("href"/"src": "./...").
  const refs = [...html.matchAll(/"(?:src|href)":"\.\/([^"]+)"/g)].map((m) => m[1]);
  let total = 0;
  for (const ref of refs) {
    const raw = readFileSync(join(dist, ref));
    const size = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    console.log(`  ${ref}: ${raw.length} B raw, ${size} B brotli`);
    total += size;
  }
  return total;
}

async function firstRouteTimes() {
  const core = await startCore();
  const browser = await startBrowser();
  const times = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const page = await browser.context.newPage();
      await page.goto(`${core.ready.httpUrl}/f/bench/`);
      const ms = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const read = () => {
              const mark = performance.getEntriesByName("pellora:first-route")[0];
              if (mark) resolve(mark.startTime);
              else setTimeout(read, 5);
            };
            read();
          }),
      );
      times.push(ms);
      await page.close();
    }
  } finally {
    await browser.stop();
    await core.stop();
  }
  return times.sort((a, b) => a - b);
}

let failed = false;
const check = (name, value, target, unit) => {
  const ok = value < target;
  failed ||= !ok;
  console.log(
    `${ok ? "PASS" : "FAIL"} ${name}: ${value.toFixed(unit === "B" ? 0 : 1)} ${unit} (target < ${target} ${unit})`,
  );
};

console.log("initial JS+CSS, Brotli quality 11:");
check("initial_assets_brotli", initialAssetBytes(), SIZE_TARGET_BYTES, "B");

const times = await firstRouteTimes();
console.log(`first route over ${RUNS} loads: ${times.map((t) => t.toFixed(0)).join(", ")} ms`);
check("first_route_median", times[Math.floor(times.length / 2)], FIRST_ROUTE_TARGET_MS, "ms");

process.exit(failed ? 1 : 0);
