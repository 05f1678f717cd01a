// The calendar view in Chromium on a 1280x800 touch screen, with the demo family's events:
// screenshots of every mode, real layout checks and a few taps.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { buildPreview, serveFolder } from "../../preview/buildPreview.mjs";
import { kioskDir, startBrowser } from "./harness.mjs";

const repoBuild = resolve(kioskDir, "..", "..", "build");
const shots = join(repoBuild, "screenshots", "calendar");
// Wednesday 4 March 2026, 09:30 in Berlin.
const NOW = new Date("2026-03-04T09:30:00+01:00");

let server: Awaited<ReturnType<typeof serveFolder>>;
let browser: Awaited<ReturnType<typeof startBrowser>>;

beforeAll(async () => {
  mkdirSync(shots, { recursive: true });
  server = await serveFolder(await buildPreview("calendar", join(repoBuild, "preview", "calendar")));
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.stop();
  await server?.stop();
});

async function open(query: string): Promise<{ page: Page }> {
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.clock.setFixedTime(NOW);
  await page.goto(`${server.url}?${query}`);
  await page.waitForSelector('[data-testid="calendar-range-title"]');
  return { page };
}

type Box = { id: string; x: number; y: number; w: number; h: number };

/** Boxes of the time grid's event blocks (all-day chips sit in their own row). */
const blockBoxes = (page: Page) =>
  page.$$eval('[data-testid^="calendar-widget-event-"]', (nodes) =>
    nodes
      .filter((n) => !n.closest('[data-testid^="calendar-allday-slot-"]'))
      .map((n) => {
        const r = n.getBoundingClientRect();
        return { id: n.getAttribute("data-testid")!, x: r.x, y: r.y, w: r.width, h: r.height };
      }),
  );

function overlapping(boxes: Box[]): string[] {
  const hits: string[] = [];
  for (const [i, a] of boxes.entries()) {
    for (const b of boxes.slice(i + 1)) {
      const across = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
      const down = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
      if (across > 0.5 && down > 0.5) hits.push(`${a.id} / ${b.id}`);
    }
  }
  return hits;
}

describe("calendar view in Chromium", () => {
  it.each([
    ["WEEK", "Mittwoch, 04. März"],
    ["DAY", "Mittwoch, 04. März"],
    ["MONTH", "März 2026"],
    ["YEAR", "2026"],
  ])("%s view renders the demo family and is saved as a screenshot", async (mode, title) => {
    const { page } = await open(`mode=${mode}`);
    expect(await page.textContent('[data-testid="calendar-range-title"]')).toBe(title);
    await page.screenshot({ path: join(shots, `${mode.toLowerCase()}.png`), animations: "disabled" });
    if (mode === "WEEK" || mode === "DAY") {
      const boxes = await blockBoxes(page);
      expect(boxes.length).toBeGreaterThan(mode === "WEEK" ? 20 : 5);
      expect(overlapping(boxes)).toEqual([]);
    }
    await page.close();
  });

  it("the week scrolled to the evening keeps its heads in view", async () => {
    const { page } = await open("mode=WEEK");
    await page.locator('[data-testid="calendar-hour-slot-2026-03-02-19"]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, "week-evening.png"), animations: "disabled" });
    const head = await page.getByRole("button", { name: "Montag, 2. März 2026", exact: true }).boundingBox();
    const scroller = await page.locator("section > div.overflow-auto").boundingBox();
    expect(head!.y).toBeGreaterThanOrEqual(scroller!.y - 1);
    expect(head!.y).toBeLessThan(scroller!.y + 10);
    await page.close();
  });

  it("compact rows fit more of a quiet day on the screen", async () => {
    const { page } = await open("mode=DAY&date=2026-03-08&compact=1");
    await page.screenshot({ path: join(shots, "day-compact.png"), animations: "disabled" });
    const gridHeight = (await page.locator("section .grid").first().boundingBox())!.height;
    await page.close();
    const { page: full } = await open("mode=DAY&date=2026-03-08");
    expect(gridHeight).toBeLessThan((await full.locator("section .grid").first().boundingBox())!.height);
    await full.close();
  });

  it("a family member finds the week, opens a day from the month and taps an event", async () => {
    const { page } = await open("mode=MONTH");
    await page.click('[data-testid="calendar-month-day-2026-03-06"]');
    expect(await page.textContent('[data-testid="calendar-range-title"]')).toBe("Freitag, 06. März");
    await page.screenshot({ path: join(shots, "day-friday.png"), animations: "disabled" });
    await page.getByRole("button", { name: "Nächster Zeitraum" }).click();
    expect(await page.textContent('[data-testid="calendar-range-title"]')).toBe("Samstag, 07. März");
    await page.getByRole("button", { name: "Woche", exact: true }).click();
    await page.getByText("Paket kommt").click();
    await page.click('[data-testid="calendar-hour-slot-2026-03-05-13"]');
    const log = await page.evaluate(() => (window as unknown as { __calendarLog: string[] }).__calendarLog);
    expect(log[0]).toMatch(/^select demo-\d+$/);
    expect(log[1]).toBe(`create ${new Date("2026-03-05T13:00:00+01:00").toISOString()}`);
    await page.close();
  });

  it("every control of the toolbar and the month is large enough for a finger", async () => {
    const { page } = await open("mode=MONTH");
    const small = await page.$$eval("section button", (buttons) =>
      buttons
        .filter(
          (b) =>
            !b.closest('[data-testid^="calendar-month-cell-"]') || b.dataset.testid?.startsWith("calendar-month-day-"),
        )
        .map((b) => ({ name: b.getAttribute("aria-label") ?? b.textContent, r: b.getBoundingClientRect() }))
        .filter(({ r }) => r.width < 44 || r.height < 44)
        .map(({ name }) => name),
    );
    expect(small).toEqual([]);
    await page.close();
  });
});
