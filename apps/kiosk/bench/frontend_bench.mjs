// Front-end benchmarks: the download of the family home as Chromium fetches it from the stand-in
// core (every file until the page shows its board and the network is quiet; JS + CSS by Brotli),
// the time from navigation to the first rendered route, and to the family home page showing its
// board with the core's data.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { kioskDir, startBrowser, startCore } from "../tests/browser/harness.mjs";

// What index.html loads (the entry script, its preloads and the style sheet), and the family home's
// first screen: those with the page, the board and the shared chunks they load, without the
// widgets' own chunks and the map library.
const INDEX_TARGET_BYTES = 150 * 1024;
const FIRST_SCREEN_TARGET_BYTES = 220 * 1024;
const WIDGET_TARGET_BYTES = 60 * 1024;
const FIRST_ROUTE_TARGET_MS = 1000;
const HOME_RENDERED_TARGET_MS = 3000;
const RUNS = 7;

const dist = join(kioskDir, "dist");
const brotliSize = (raw) => brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

/** The index page's own stylesheets and scripts (what its loader script adds), Brotli. */
function indexAssetBytes() {
  const html = readFileSync(join(dist, "index.html"), "utf8");
  // The page's loader script names the initial stylesheets and scripts ("href"/"src": "./...").
  const refs = [...html.matchAll(/"(?:src|href)":"\.\/([^"]+)"/g)].map((m) => m[1]);
  return refs.reduce((sum, ref) => sum + brotliSize(readFileSync(join(dist, ref))), 0);
}

/**
 * The files Chromium fetches for the family home, until the board is shown and the network has
 * been quiet for a while: each with its size as built, Brotli (quality 11, as packed for the
 * kiosk shell) and as the stand-in sent it.
 */
async function familyHomeFiles(httpUrl) {
  const browser = await startBrowser();
  const files = new Map();
  try {
    const page = await browser.context.newPage();
    page.on("requestfinished", (request) => {
      const match = /^\/f\/[^/]+\/(.*)$/.exec(new URL(request.url()).pathname);
      if (!match) return;
      const name = decodeURIComponent(match[1]) || "index.html";
      // Asked for at once: the sizes can no longer be read once the page is closed.
      const sent = request.sizes().then((sizes) => sizes.responseBodySize);
      sent.catch(() => {});
      files.set(name, sent);
    });
    await page.goto(`${httpUrl}/f/bench/`);
    await page.waitForFunction(() => performance.getEntriesByName("pellora:family-home-rendered").length > 0);
    // The account tiles' avatars are drawn with the first screen: wait for every one.
    await page.waitForFunction(() => {
      const tiles = [...document.querySelectorAll('[data-testid^="profile-avatar-"]')];
      return tiles.length > 0 && tiles.every((tile) => tile.querySelector("svg"));
    });
    await page.waitForLoadState("networkidle");
    await Promise.all(files.values());
    await page.close();
  } finally {
    await browser.stop();
  }
  const list = [];
  for (const [name, sent] of files) {
    const raw = readFileSync(join(dist, name.startsWith("assets/") ? name : "index.html"));
    list.push({ name, raw: raw.length, brotli: brotliSize(raw), sent: await sent });
  }
  return list.sort((a, b) => b.brotli - a.brotli);
}

// A widget's own chunk ("...Widget-<hash>.js", "...Widgets-<hash>.js"), and the map library's
// chunk, which has a budget of its own.
const isWidgetChunk = (name) => /Widgets?-[^/]+\.js$/.test(name);
const isMapChunk = (name) => /\/RadarMap-[^/]+\.(js|css)$/.test(name);
const isCode = (name) => /\.(js|css)$/.test(name);

/** Prints the family home's files and checks its JS + CSS against the budgets. */
async function checkFamilyHome(httpUrl) {
  const files = await familyHomeFiles(httpUrl);
  const sum = (list, key) => list.reduce((n, f) => n + f[key], 0);
  const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
  console.log(
    `family home: ${files.length} files, ${kib(sum(files, "raw"))} as built, ${kib(sum(files, "brotli"))} Brotli, ` +
      `${kib(sum(files, "sent"))} as sent by the stand-in`,
  );
  for (const f of files.slice(0, 12)) {
    console.log(`  ${f.name}: ${f.raw} B as built, ${f.brotli} B Brotli, ${f.sent} B sent`);
  }
  const code = files.filter((f) => isCode(f.name));
  const widgets = code.filter((f) => isWidgetChunk(f.name));
  const map = code.filter((f) => isMapChunk(f.name));
  const initial = code.filter((f) => !widgets.includes(f) && !map.includes(f));
  console.log(
    `  JS+CSS ${code.length} files, ${kib(sum(code, "brotli"))} Brotli: page and shared ${kib(sum(initial, "brotli"))}, ` +
      `${widgets.length} widget chunks ${kib(sum(widgets, "brotli"))}, map library ${kib(sum(map, "brotli"))}`,
  );
  check("family_home_first_screen_js_css_brotli", sum(initial, "brotli"), FIRST_SCREEN_TARGET_BYTES, "B");
  const largest = widgets[0];
  if (largest) check(`largest_widget_chunk_brotli (${largest.name})`, largest.brotli, WIDGET_TARGET_BYTES, "B");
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

check("index_page_js_css_brotli", indexAssetBytes(), INDEX_TARGET_BYTES, "B");
{
  const core = await startCore();
  try {
    await checkFamilyHome(core.ready.httpUrl);
  } finally {
    await core.stop();
  }
}

const { firstRoute, homeRendered } = await firstRouteTimes();
const median = (list) => list[Math.floor(list.length / 2)];
console.log(`first route over ${RUNS} loads: ${firstRoute.map((t) => t.toFixed(0)).join(", ")} ms`);
check("first_route_median", median(firstRoute), FIRST_ROUTE_TARGET_MS, "ms");
console.log(`family home with its board over ${RUNS} loads: ${homeRendered.map((t) => t.toFixed(0)).join(", ")} ms`);
check("family_home_rendered_median", median(homeRendered), HOME_RENDERED_TARGET_MS, "ms");

process.exit(failed ? 1 : 0);
