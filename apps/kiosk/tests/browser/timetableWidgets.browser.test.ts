// The timetable and WebUntis widgets in Chromium on a 1280x800 touch screen, with the stand-in's
// recorded demo data: screenshots, the marked changes and the lesson details.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { buildPreview, serveFolder } from "../../preview/buildPreview.mjs";
import { kioskDir, startBrowser } from "./harness.mjs";

const repoBuild = resolve(kioskDir, "..", "..", "build");
const shots = join(repoBuild, "screenshots", "timetable");
// Tuesday 10 March 2026 in Berlin.
const at = (time: string) => new Date(`2026-03-10T${time}:00+01:00`);

let server: Awaited<ReturnType<typeof serveFolder>>;
let browser: Awaited<ReturnType<typeof startBrowser>>;

beforeAll(async () => {
  mkdirSync(shots, { recursive: true });
  server = await serveFolder(await buildPreview("timetable", join(repoBuild, "preview", "timetable")));
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.stop();
  await server?.stop();
});

async function open(query: string, now: Date): Promise<Page> {
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.clock.setFixedTime(now);
  await page.goto(`${server.url}?${query}`);
  await page.waitForSelector('[data-testid="preview-widget-box"]');
  return page;
}

const shoot = (page: Page, name: string) =>
  page.screenshot({ path: join(shots, `${name}.png`), animations: "disabled" });
const headers = (page: Page) => page.$$eval('[role="columnheader"]', (nodes) => nodes.map((n) => n.textContent));

describe("timetable widget", () => {
  it("shows the week with today highlighted, scrolling inside its box", async () => {
    const page = await open("widget=timetable", at("10:00"));
    expect(await headers(page)).toEqual(["Zeit", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag"]);
    expect(await page.getAttribute('[role="columnheader"][data-highlighted="true"]', "data-highlighted")).toBe("true");
    expect(await page.textContent('[role="columnheader"][data-highlighted="true"]')).toBe("Dienstag");
    const box = await page.locator('[data-testid="preview-widget-box"]').boundingBox();
    expect(box?.height).toBe(480);
    await shoot(page, "widget-week");
    await page.close();
  });

  it("with the current school day only, moves on after the day's last lesson", async () => {
    const during = await open("widget=timetable&current=1", at("10:00"));
    expect(await headers(during)).toEqual(["Zeit", "Dienstag"]);
    await shoot(during, "widget-current-day");
    await during.close();
    const after = await open("widget=timetable&current=1", at("16:00"));
    expect(await headers(after)).toEqual(["Zeit", "Mittwoch"]);
    await after.close();
  });

  it("lists the days vertically and mutes a plan in the holidays", async () => {
    const page = await open("widget=timetable&vertical=1&inactive=1", at("10:00"));
    expect(await page.textContent('[data-testid="timetable-widget"]')).toContain("In den Ferien");
    expect(await page.$$eval('[data-testid="timetable-day-list"] section', (s) => s.length)).toBe(6);
    await shoot(page, "widget-vertical-holiday");
    await page.close();
  });
});

describe("WebUntis widget", () => {
  it("marks the cancelled lesson and the changed ones in the week, and opens a lesson's details", async () => {
    const page = await open("widget=webuntis&width=1100&height=560", at("07:30"));
    await page.waitForSelector('[data-testid="webuntis-timetable-week"]');
    const marks = await page.$$eval('[data-testid^="webuntis-lesson-"]', (nodes) =>
      nodes.map((n) => n.getAttribute("data-change")),
    );
    expect(marks.filter((m) => m === "CANCELLED")).toHaveLength(1);
    expect(marks.filter((m) => m === "REPLACED" || m === "SHIFTED" || m === "IRREGULAR")).toHaveLength(3);
    const cancelled = page.locator('[data-change="CANCELLED"]');
    expect(await cancelled.textContent()).toContain("Lehrkraft erkrankt");
    const struck = await cancelled
      .locator("span")
      .first()
      .evaluate((n) => getComputedStyle(n).textDecorationLine);
    expect(struck).toBe("line-through");
    await shoot(page, "webuntis-week");

    await cancelled.click();
    const dialog = page.getByRole("dialog");
    expect(await dialog.getAttribute("aria-label")).toBe("1. D");
    expect(await dialog.textContent()).toContain("ÄnderungEntfall - Lehrkraft erkrankt");
    await shoot(page, "webuntis-lesson-detail");
    await page.locator('[data-testid="webuntis-lesson-detail-backdrop"]').click({ position: { x: 20, y: 20 } });
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.close();
  });

  it("lays the week out on a time grid with its breaks, and as a day list", async () => {
    const grid = await open("widget=webuntis&separate=1&width=1180&height=700", at("07:30"));
    await grid.waitForSelector('[data-testid="webuntis-timetable-time-grid"]');
    expect(await grid.textContent('[data-testid="webuntis-break-3"]')).toBe("Pause09:35 - 09:55");
    await shoot(grid, "webuntis-time-grid");
    await grid.close();
    const list = await open("widget=webuntis&view=DAY&days=1&width=520&height=560", at("07:30"));
    expect(await list.textContent('[data-testid="webuntis-timetable-vertical"] h4')).toBe("Montag 09.03.");
    await shoot(list, "webuntis-day");
    await list.close();
  });
});
