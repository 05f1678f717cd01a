// The timetable pages of the built app against the stand-in core, in Chromium on a 1280x800
// touch screen: a person's timetable, its editor, and what the core refuses.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { kioskDir, startBrowser, startCore, takeConsoleErrors } from "./harness.mjs";

const shots = join(resolve(kioskDir, "..", "..", "build"), "screenshots", "timetable");
/** The next Tuesday after today at 10:00 UTC: inside the demo plans' school year, whatever today is. */
function nextTuesday(): Date {
  const day = new Date();
  day.setUTCDate(day.getUTCDate() + ((2 - day.getUTCDay() + 7) % 7 || 7));
  day.setUTCHours(10, 0, 0, 0);
  return day;
}
const NOW = nextTuesday();

let core: Awaited<ReturnType<typeof startCore>>;
let browser: Awaited<ReturnType<typeof startBrowser>>;

beforeAll(async () => {
  mkdirSync(shots, { recursive: true });
  core = await startCore();
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.stop();
  await core?.stop();
});

async function open(path: string): Promise<Page> {
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.clock.setFixedTime(NOW);
  await page.goto(`${core.ready.httpUrl}/f/demo${path}`);
  return page;
}

const shoot = (page: Page, name: string) =>
  page.screenshot({ path: join(shots, `${name}.png`), animations: "disabled" });

describe("a person's timetable", () => {
  it("shows today's plan with the school day highlighted and leads to the editor", async () => {
    const page = await open("/profile/user-mia/timetable");
    await page.waitForSelector('[data-testid="timetable-cell-label-TUESDAY-0"]');
    expect(await page.textContent('[data-testid="timetable-cell-label-TUESDAY-0"]')).toBe("Deutsch");
    expect(await page.textContent('[role="columnheader"][data-highlighted="true"]')).toBe("Dienstag");
    expect(await page.locator('[role="columnheader"]', { hasText: "Samstag" }).count()).toBe(0);
    await shoot(page, "profile-timetable");
    await page.getByRole("link", { name: "Bearbeiten" }).click();
    await page.waitForURL(/\/profile\/user-mia\/timetable\/edit$/);
    await page.waitForSelector('[data-testid="timetable-row-period-0"]');
    await shoot(page, "profile-timetable-editor");
    await page.close();
  });

  it("the editor's cell dialog offers the suggestions; without a session the core refuses the save and nothing is stored", async () => {
    const page = await open("/profile/user-mia/timetable/edit");
    await page.click('[data-testid="timetable-cell-TUESDAY-0"]');
    const dialog = page.locator('[data-testid="timetable-cell-dialog"]');
    expect(await dialog.locator("h2").textContent()).toBe("Dienstag, 08:00-08:45");
    expect(await page.inputValue('[data-testid="timetable-cell-subject-input"]')).toBe("Deutsch");
    await page.click('[data-testid="timetable-cell-subject-picker"]');
    await page.click('[data-testid="timetable-cell-suggestion-option"][data-value="Sachunterricht"]');
    expect(await page.inputValue('[data-testid="timetable-cell-subject-input"]')).toBe("Sachunterricht");
    await shoot(page, "profile-timetable-cell-dialog");
    await page.click('[data-testid="timetable-cell-save"]');
    expect(await page.textContent('[data-testid="timetable-cell-label-TUESDAY-0"]')).toBe("Sachunterricht");

    await page.getByRole("button", { name: "Speichern" }).click();
    await page.getByText("Keine gültige Sitzung. Bitte melde dich an.").first().waitFor();
    await shoot(page, "profile-timetable-save-refused");
    const refusals = takeConsoleErrors();
    expect(refusals.length).toBeGreaterThan(0);
    expect(refusals.every((line) => line.includes("401"))).toBe(true);

    await page.goto(`${core.ready.httpUrl}/f/demo/profile/user-mia/timetable`);
    await page.waitForSelector('[data-testid="timetable-cell-label-TUESDAY-0"]');
    expect(await page.textContent('[data-testid="timetable-cell-label-TUESDAY-0"]')).toBe("Deutsch");
    await page.close();
  });
});
