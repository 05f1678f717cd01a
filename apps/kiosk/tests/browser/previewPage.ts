// The preview pages (preview/<name>) in the test browser as the kiosk shows them: built and
// served on loopback, opened at 1280x800 with touch and a German family's zone, and saved as
// screenshots under build/screenshots/<name>.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

import { buildPreview, serveFolder } from "../../preview/buildPreview.mjs";
import { kioskDir, startBrowser } from "./harness.mjs";

const repoBuild = resolve(kioskDir, "..", "..", "build");

export interface PreviewSession {
  /** Opens the page with a query; `now` fixes the page's clock. */
  open(query: string, now?: Date): Promise<Page>;
  /** Saves the page as build/screenshots/<name>/<shot>.png, transitions finished. */
  shot(page: Page, shot: string): Promise<Buffer>;
}

/** Builds and serves preview/<name> and starts a browser for the tests of the calling file. */
export function previewSession(name: string): PreviewSession {
  const shots = join(repoBuild, "screenshots", name);
  let server: Awaited<ReturnType<typeof serveFolder>> | undefined;
  let browser: Awaited<ReturnType<typeof startBrowser>> | undefined;

  beforeAll(async () => {
    mkdirSync(shots, { recursive: true });
    server = await serveFolder(await buildPreview(name, join(repoBuild, "preview", name)));
    browser = await startBrowser();
  });
  afterAll(async () => {
    await browser?.stop();
    await server?.stop();
  });

  return {
    async open(query, now) {
      const context = browser!.context;
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
      await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
      await page.setViewportSize({ width: 1280, height: 800 });
      if (now) await page.clock.setFixedTime(now);
      await page.goto(`${server!.url}?${query}`);
      return page;
    },
    shot: (page, shot) => page.screenshot({ path: join(shots, `${shot}.png`), animations: "disabled" }),
  };
}
