// The opening every browser test file shares: the stand-in core and Chromium started before the
// file's tests and stopped after them, a screenshot folder under build/screenshots, and pages
// opened at 1280x800 in a chosen zone, with touch when asked for. Console errors are checked for
// every test by setup.ts.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

import { type CoreReady, screenshotDir, startBrowser, startCore } from "./harness.mjs";

type Core = Awaited<ReturnType<typeof startCore>>;
type Browser = Awaited<ReturnType<typeof startBrowser>>;

export interface SessionOptions {
  /** Settings for the stand-in; a function when they are known only once the tests start. */
  env?: Record<string, string> | (() => Record<string, string>);
  /** False: the file starts its own cores; only the browser is shared. */
  core?: boolean;
  /** The folder under build/screenshots for this file's pictures. */
  shots?: string;
}

export interface OpenOptions {
  /** The screen's own zone (the browser's otherwise). */
  zone?: string;
  touch?: boolean;
  /** The viewport, 1280x800 unless given. */
  size?: { width: number; height: number };
}

export interface StandinSession {
  readonly core: Core;
  readonly ready: CoreReady;
  readonly browser: Browser;
  readonly context: BrowserContext;
  /** build/screenshots/<shots>, made before the first test. */
  readonly shots: string;
  /** Saves the page as <shots>/<name>.png. */
  shoot(page: Page, name: string, options?: { fullPage?: boolean; animations?: "disabled" }): Promise<Buffer>;
  /** A new page at 1280x800 (or `size`) in `zone`, with touch when asked for, opened at `address` (a full
   * address, or a path on the stand-in). */
  open(address: string, options?: OpenOptions): Promise<Page>;
}

/** Starts the stand-in and Chromium for the tests of the calling file and stops them after. */
export function standinSession(options: SessionOptions = {}): StandinSession {
  const shots = options.shots ? join(screenshotDir, options.shots) : screenshotDir;
  let core: Core | undefined;
  let browser: Browser | undefined;

  beforeAll(async () => {
    mkdirSync(shots, { recursive: true });
    if (options.core !== false) {
      const env = typeof options.env === "function" ? options.env() : options.env;
      core = await startCore(env);
    }
    browser = await startBrowser();
  });
  afterAll(async () => {
    await browser?.stop();
    await core?.stop();
  });

  const session: StandinSession = {
    get core() {
      if (!core) throw new Error("the stand-in is not running");
      return core;
    },
    get ready() {
      return session.core.ready;
    },
    get browser() {
      if (!browser) throw new Error("the browser is not running");
      return browser;
    },
    get context() {
      return session.browser.context;
    },
    shots,
    shoot: (page, name, shotOptions = {}) => page.screenshot({ path: join(shots, `${name}.png`), ...shotOptions }),
    async open(address, openOptions = {}) {
      const page = await session.context.newPage();
      if (openOptions.zone || openOptions.touch) {
        const cdp = await session.context.newCDPSession(page);
        if (openOptions.zone) await cdp.send("Emulation.setTimezoneOverride", { timezoneId: openOptions.zone });
        if (openOptions.touch)
          await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
      }
      await page.setViewportSize(openOptions.size ?? { width: 1280, height: 800 });
      await page.goto(/^https?:/.test(address) ? address : `${session.ready.httpUrl}${address}`);
      return page;
    },
  };
  return session;
}
