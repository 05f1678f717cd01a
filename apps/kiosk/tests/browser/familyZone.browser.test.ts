// The family's zone on screens set to other zones: the demo family lives in Europe/Berlin; the
// browser is set to Berlin, UTC and New York in turn. Task and agenda texts, the calendar grid's
// places and a time entered in the event dialog must be the same on every screen.
import { join } from "node:path";

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { berlin } from "./berlinClock";
import { signInByDialog } from "./kioskSignIn";
import { standinSession } from "./session";

const ZONES = ["Europe/Berlin", "UTC", "America/New_York"] as const;

const session = standinSession({ shots: "family-zone" });
const { shots } = session;

async function open(zone: string, path: string): Promise<Page> {
  const page = await session.open(`/f/demo${path}`, { zone, touch: true });
  return page;
}

const shotName = (zone: string, name: string) => join(shots, `${name}-${zone.replace("/", "-")}.png`);

// "Do., 17.12., 16:00" and "Do., 17.12.": the day and time texts of tasks and agenda entries.
const DAY_TEXT = /\b(?:Mo|Di|Mi|Do|Fr|Sa|So)\., \d{2}\.\d{2}\.(?:, \d{2}:\d{2})?/g;

async function homeTexts(zone: string): Promise<string[]> {
  const page = await open(zone, "/");
  await page.getByTestId("dashboard-board").waitFor();
  await expect
    .poll(async () => ((await page.locator("main").innerText()).match(DAY_TEXT) ?? []).length)
    .toBeGreaterThan(0);
  // The board settles when no widget still says it is loading.
  await expect.poll(() => page.getByText(/wird geladen/).count()).toBe(0);
  const texts = (await page.locator("main").innerText()).match(DAY_TEXT) ?? [];
  await page.screenshot({ path: shotName(zone, "home"), fullPage: true, animations: "disabled" });
  await page.close();
  return texts;
}

async function gridPlaces(zone: string): Promise<string[]> {
  const page = await open(zone, "/calendar");
  await page.waitForSelector('[data-testid^="calendar-widget-event-"]');
  const places = await page.$$eval('[data-testid^="calendar-widget-event-"]', (blocks) =>
    blocks.map((b) => {
      const s = (b as HTMLElement).style;
      return `${b.getAttribute("data-testid")} ${s.gridRow} ${s.gridColumn} ${b.textContent}`;
    }),
  );
  const today = await page.locator('[aria-current="date"]').first().getAttribute("aria-label");
  await page.screenshot({ path: shotName(zone, "calendar"), animations: "disabled" });
  await page.close();
  return [`heute: ${today}`, ...places.sort()];
}

describe("a screen in another zone than the family's", () => {
  it("shows the same task and agenda texts as a screen in Berlin", async () => {
    const [inBerlin, ...others] = await Promise.all(ZONES.map((zone) => homeTexts(zone)));
    expect(inBerlin!.length).toBeGreaterThan(0);
    for (const texts of others) expect(texts).toEqual(inBerlin);
  });

  it("draws the calendar's events in the same places and marks the same day as today", async () => {
    const [inBerlin, ...others] = await Promise.all(ZONES.map((zone) => gridPlaces(zone)));
    expect(inBerlin!.length).toBeGreaterThan(1);
    for (const places of others) expect(places).toEqual(inBerlin);
  });

  it.each(ZONES)("stores an event entered for 15:00 as 15:00 in Berlin (screen in %s)", async (zone) => {
    const page = await open(zone, "/calendar");
    await page.waitForSelector('[data-testid^="calendar-widget-event-"]');
    await signInByDialog(page, "user-anna", "1234");
    const today = berlin().key;
    const slot = page.getByTestId(`calendar-hour-slot-${today}-20`);
    await expect.poll(() => slot.isEnabled()).toBe(true);
    await slot.click();
    const dialog = page.getByTestId("event-dialog");
    await expect.poll(() => dialog.getByRole("heading").textContent()).toBe("Termin erstellen");
    // The slot's hour is proposed on the family's clock.
    expect(await page.getByTestId("event-start-input").inputValue()).toBe(`${today}T20:00`);
    await page.getByTestId("event-start-input").fill(`${today}T15:00`);
    await page.getByTestId("event-end-input").fill(`${today}T16:00`);
    const title = `Zonentest ${zone}`;
    await page.getByTestId("event-title-input").fill(title);
    const sent = page.waitForRequest(
      (r) => r.method() === "POST" && /calendar/.test(r.url()) && /Zonentest/.test(r.postData() ?? ""),
    );
    await page.getByTestId("event-save-button").click();
    const body = (await sent).postDataJSON() as { startAt: string; endAt: string };
    expect(berlin(new Date(body.startAt))).toEqual({ key: today, clock: "15:00" });
    expect(berlin(new Date(body.endAt))).toEqual({ key: today, clock: "16:00" });
    const block = page.locator('[data-testid^="calendar-widget-event-"]', { hasText: title });
    await expect.poll(() => block.textContent()).toContain("15:00");
    await page.close();
  });
});
