// Front-end benchmarks: the initial download (JS + CSS, Brotli) of the built app, the time from
// navigation to the first rendered route, and to the family home page showing its board with the
// core's data, in Chromium against the stand-in core.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { kioskDir, startBrowser, startCore } from "../tests/browser/harness.mjs";

const SIZE_TARGET_BYTES = 150 * 1024;
const FIRST_ROUTE_TARGET_MS = 1000;
const HOME_RENDERED_TARGET_MS = 3000;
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
        (names) =>
          Promise.all(
            names.map(
              (name) =>
                new Promise((resolve) => {
                  const read = () => {
                    const mark = performance.getEntriesByName(name)[0];
                    if (mark) resolve(mark.startTime);
                    else setTimeout(read, 5);
                  };
                  read();
                }),
            ),
          ),
        ["pellora:first-route", "pellora:family-home-rendered"],
      );
      times.push(ms);
      await page.close();
    }
  } finally {
    await browser.stop();
    await core.stop();
  }
  const column = (i) => times.map((t) => t[i]).sort((a, b) => a - b);
  return { firstRoute: column(0), homeRendered: column(1) };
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

const { firstRoute, homeRendered } = await firstRouteTimes();
const median = (list) => list[Math.floor(list.length / 2)];
console.log(`first route over ${RUNS} loads: ${firstRoute.map((t) => t.toFixed(0)).join(", ")} ms`);
check("first_route_median", median(firstRoute), FIRST_ROUTE_TARGET_MS, "ms");
console.log(`family home with its board over ${RUNS} loads: ${homeRendered.map((t) => t.toFixed(0)).join(", ")} ms`);
check("family_home_rendered_median", median(homeRendered), HOME_RENDERED_TARGET_MS, "ms");

process.exit(failed ? 1 : 0);
