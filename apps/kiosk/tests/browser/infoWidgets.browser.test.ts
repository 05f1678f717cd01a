// The weather, radar, football, notes and stars widgets on the demo family board in Chromium at
// 1280x800, against the stand-in's recorded data: each is drawn, a note is edited, the radar's
// frames advance, and the football refresh warns when few requests are left.
import { join } from "node:path";

import type { Page, Request } from "playwright-core";
import { describe, expect, it } from "vitest";

import { control, takeConsoleErrors } from "./harness.mjs";
import { standinSession } from "./session";

const session = standinSession({ shots: "info-widgets" });
const { shots } = session;

async function openHome(): Promise<Page> {
  const page = await session.open("/f/demo/");
  await page.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
  return page;
}

/** Scrolls the widget with `testIdPrefix` into view and saves the view as `<name>.png`. */
async function showWidget(page: Page, testIdPrefix: string, name: string) {
  const widget = page.locator(`[data-testid^="${testIdPrefix}"]`).first();
  await widget.waitFor();
  await widget.evaluate((el) => el.scrollIntoView({ block: "center" }));
  await page.waitForTimeout(150);
  await page.screenshot({ path: join(shots, `${name}.png`) });
  return widget;
}

/** The widget actions smaller than a finger (44 px) inside `root`. */
const smallTargets = (page: Page, root: string) =>
  page.$$eval(`${root} .widget-action`, (nodes) =>
    nodes
      .filter((n) => (n as HTMLElement).offsetParent !== null)
      .map((n) => ({ name: n.getAttribute("aria-label") ?? n.textContent, r: n.getBoundingClientRect() }))
      .filter(({ r }) => r.height < 44 || r.width < 44)
      .map(({ name }) => name),
  );

describe("information widgets on the family board", () => {
  it("draws today's weather, the next days and the day's advice", async () => {
    const page = await openHome();
    const today = await showWidget(page, "weather-today-", "weather-today");
    expect(await today.textContent()).toContain("Zuhause");
    const slots = today.locator('[data-testid^="weather-hourly-slot-"]');
    expect(await slots.count()).toBe(12);
    expect(await slots.first().textContent()).toMatch(/Grad/);
    expect(await today.textContent()).toContain("Weather data by Open-Meteo.com");

    const forecast = await showWidget(page, "weather-forecast-", "weather-forecast");
    expect(await forecast.locator('[data-testid^="weather-day-"]').count()).toBe(5);
    expect(await forecast.textContent()).toMatch(/\d+ \/ \d+ Grad/);

    const advice = await showWidget(page, "weather-advice-", "weather-advice");
    expect(await advice.textContent()).toContain("Regenschirm einpacken");
    expect(await advice.locator('[data-severity="ALERT"]').count()).toBe(1);
    expect(await advice.textContent()).toContain("Open-Meteo · Deutscher Wetterdienst (DWD)");
    await page.close();
  });

  it("animates the radar's frames from the stand-in, pauses and steps", async () => {
    const asked = new Set<string>();
    const frames = new Set<string>();
    // Listened for before the page opens: each frame is loaded once, possibly while the board is
    // first drawn.
    const listen = (request: Request) => {
      const url = new URL(request.url());
      if (url.pathname.startsWith("/maps/")) asked.add(url.origin);
      if (url.pathname === "/maps/radar/wms") frames.add(url.searchParams.get("time") ?? "");
    };
    session.context.on("request", listen);
    const page = await openHome();
    const radar = await showWidget(page, "rain-radar-", "radar");
    await radar.locator(".leaflet-tile-loaded").first().waitFor();
    const slider = radar.getByRole("slider", { name: "Radar-Zeit" });
    const first = Number(await slider.inputValue());
    await expect.poll(async () => Number(await slider.inputValue()), { timeout: 5000 }).not.toBe(first);
    await expect.poll(() => frames.size, { timeout: 5000 }).toBeGreaterThan(1);
    await page.screenshot({ path: join(shots, "radar-playing.png") });
    expect([...asked]).toEqual([new URL(session.ready.httpUrl).origin.replace("localhost", "127.0.0.1")]);
    expect(await radar.getByTestId("rain-radar-forecast").textContent()).toContain("ICON-D2 Prognose");

    await radar.getByRole("button", { name: "Pausieren" }).click();
    const paused = Number(await slider.inputValue());
    await page.waitForTimeout(2000);
    expect(Number(await slider.inputValue())).toBe(paused);
    await radar.getByRole("button", { name: "Zurück" }).click();
    expect(Number(await slider.inputValue())).toBe(Math.max(0, paused - 1));
    await radar.getByRole("button", { name: "Abspielen" }).waitFor();
    expect(await smallTargets(page, '[data-testid^="rain-radar-"]')).toEqual([]);
    session.context.off("request", listen);
    await page.close();
  });

  it.each([
    [1920, 1080],
    [1280, 800],
    [1080, 1920],
  ])("at %ix%i the radar's credit line is readable", async (width, height) => {
    const page = await openHome();
    await page.setViewportSize({ width, height });
    const radar = await showWidget(page, "rain-radar-", `radar-credit-${width}x${height}`);
    const credit = radar.getByTestId("rain-radar-attribution");
    await expect.poll(() => credit.textContent()).toBe("Radar data by Deutscher Wetterdienst (DWD)");
    // Drawn in full: at least one line high and nothing cut off inside its box.
    await expect.poll(() => credit.evaluate((el) => el.getBoundingClientRect().height)).toBeGreaterThanOrEqual(8);
    expect(await credit.evaluate((el) => el.scrollHeight <= el.clientHeight + 1)).toBe(true);
    // Inside the widget's visible box, not cut off by its frame.
    const inside = await credit.evaluate((el) => {
      const frame = el.closest('[data-testid^="dashboard-widget-"]')!.getBoundingClientRect();
      const r = el.getBoundingClientRect();
      return r.top >= frame.top && r.bottom <= frame.bottom && r.width > 0;
    });
    expect(inside).toBe(true);
    await page.close();
  });

  it.each([
    { width: 1280, height: 800 },
    { width: 1920, height: 1080 },
  ])("the base map's tiles come from the stand-in and fill the radar when it grows, at %j", async (size) => {
    const page = await session.open("/f/demo/", { size });
    await page.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
    const radar = await showWidget(page, "rain-radar-", `radar-tiles-${size.width}x${size.height}`);
    const map = radar.locator(".leaflet-container");
    const baseTiles = 'img.leaflet-tile-loaded[src*="/maps/tiles/"]';
    await map.locator(baseTiles).first().waitFor();
    const sources = await map.locator(baseTiles).evaluateAll((tiles) => tiles.map((t) => (t as HTMLImageElement).src));
    for (const source of sources) expect(new URL(source).origin).toBe(session.ready.httpUrl);

    // The widget grows (a taller cell on the board): the new area gets tiles too, not a grey block.
    await map.evaluate((el) => {
      (el as HTMLElement).style.height = `${el.getBoundingClientRect().height + 400}px`;
    });
    const coversBottomCorners = () =>
      map.evaluate((el, selector) => {
        const box = el.getBoundingClientRect();
        const tiles = Array.from(el.querySelectorAll(selector)).map((t) => t.getBoundingClientRect());
        const covered = (x: number, y: number) =>
          tiles.some((t) => t.left <= x && x <= t.right && t.top <= y && y <= t.bottom);
        return covered(box.left + 8, box.bottom - 8) && covered(box.right - 8, box.bottom - 8);
      }, baseTiles);
    await expect.poll(coversBottomCorners).toBe(true);
    await radar.evaluate((el) => el.scrollIntoView({ block: "end" }));
    await page.screenshot({ path: join(shots, `radar-grown-${size.width}x${size.height}.png`) });
    await page.close();
  });

  it("loads each radar frame's pictures once: stepping through the frames makes no new ones", async () => {
    const page = await openHome();
    const radar = await showWidget(page, "rain-radar-", "radar-frames");
    await radar.getByRole("button", { name: "Pausieren" }).click();
    // Every picture on the map has loaded (none is still coming or being replaced).
    const settled = () =>
      radar.evaluate((el) => {
        const tiles = Array.from(el.querySelectorAll("img.leaflet-tile"));
        return tiles.length > 0 && tiles.every((t) => t.classList.contains("leaflet-tile-loaded"));
      });
    await expect.poll(settled, { timeout: 10_000 }).toBe(true);
    await radar.evaluate((el) => {
      const seen = { count: 0 };
      (window as unknown as { __newRadarPictures: typeof seen }).__newRadarPictures = seen;
      new MutationObserver((changes) => {
        for (const change of changes) {
          for (const node of Array.from(change.addedNodes)) {
            if (node instanceof HTMLImageElement && node.src.includes("/maps/radar/wms")) seen.count += 1;
          }
        }
      }).observe(el, { childList: true, subtree: true });
    });
    const slider = radar.getByRole("slider", { name: "Radar-Zeit" });
    const last = Number(await slider.getAttribute("max"));
    expect(last).toBeGreaterThan(1);
    for (const name of ["Zurück", "Vor"]) {
      for (let i = 0; i <= last; i++) await radar.getByRole("button", { name }).click();
    }
    expect(Number(await slider.inputValue())).toBe(last);
    expect(
      await page.evaluate(
        () => (window as unknown as { __newRadarPictures: { count: number } }).__newRadarPictures.count,
      ),
    ).toBe(0);
    await page.close();
  });

  it("shows the radar's offline state without a network", async () => {
    const page = await openHome();
    await session.context.setOffline(true);
    try {
      await showWidget(page, "rain-radar-", "radar-offline");
      await page.getByTestId("rain-radar-offline").waitFor();
      await page.screenshot({ path: join(shots, "radar-offline.png") });
    } finally {
      await session.context.setOffline(false);
    }
    await page.close();
    // Whatever else the board asked for while offline (club logos, say) failed as offline.
    for (const line of takeConsoleErrors()) expect(line).toContain("net::ERR_INTERNET_DISCONNECTED");
  });

  it("shows the football matches by day and warns before a refresh when the quota runs low", async () => {
    const page = await openHome();
    const football = await showWidget(page, "football-", "football-today");
    expect(await football.getByTestId("football-match-9101").textContent()).toContain("LIVE · 67'");
    expect(await football.getByTestId("football-footer").textContent()).toContain("API 37/100");
    await expect
      .poll(() => football.locator("img").evaluateAll((imgs) => imgs.every((i) => (i as HTMLImageElement).complete)))
      .toBe(true);

    await football.getByRole("button", { name: "Morgen" }).click();
    await football.getByTestId("football-match-9201").waitFor();
    await football.getByRole("button", { name: "DFB-Pokal" }).click();
    await expect.poll(() => football.locator('[data-testid^="football-match-"]').count()).toBe(1);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, "football-tomorrow-cup.png") });
    expect(await smallTargets(page, '[data-testid^="football-"]')).toEqual([]);

    // The core now says few requests are left; the page learns it with its next data.
    await control(session.ready, "football-quota", { limit: 100, remaining: 12, used: 88 });
    await page.reload();
    await showWidget(page, "football-", "football-low-quota");
    expect(await football.getByTestId("football-footer").textContent()).toContain("API 88/100");
    await football.getByRole("button", { name: "Aktualisieren" }).click();
    const ask = page.getByRole("dialog", { name: "Aktualisieren?" });
    await ask.waitFor();
    expect(await ask.textContent()).toContain("Es sind nur noch 12 API-Anfragen übrig. Trotzdem aktualisieren?");
    await page.screenshot({ path: join(shots, "football-quota.png") });
    await ask.getByRole("button", { name: "Aktualisieren" }).click();
    await expect.poll(() => football.getByTestId("football-footer").textContent()).toContain("API 89/100");
    await page.close();
  });

  it("edits a note by a double tap and shows it after the board's refresh", async () => {
    const page = await openHome();
    const board = await showWidget(page, "notes-board-", "notes");
    // The family board takes notes without a session: the children pin theirs here.
    expect(await board.getByRole("button", { name: "Notiz hinzufügen" }).count()).toBe(1);
    await board.getByTestId("note-note-4").dblclick();
    const dialog = page.getByRole("dialog", { name: "Notiz bearbeiten" });
    await dialog.waitFor();
    const text = dialog.getByRole("textbox", { name: "Notiz" });
    expect(await text.inputValue()).toBe("Wer hat meinen Schlüssel gesehen?");
    await text.fill("   ");
    expect(await dialog.getByRole("button", { name: "Speichern" }).isDisabled()).toBe(true);
    await text.fill("  Schlüssel liegt auf der Kommode.  ");
    await page.screenshot({ path: join(shots, "note-editing.png") });
    await dialog.getByRole("button", { name: "Speichern" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect
      .poll(() => board.getByTestId("note-note-4").textContent())
      .toContain("Schlüssel liegt auf der Kommode.");
    // Notes of a person stay theirs: no editing on a double tap.
    await board.getByTestId("note-note-1").dblclick();
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.screenshot({ path: join(shots, "note-edited.png") });
    await page.close();
  });

  it("shows the week's stars and opens everyone's details at once", async () => {
    const page = await openHome();
    const stars = await showWidget(page, "stars-summary-", "stars");
    const first = stars.locator('[data-testid^="stars-person-"]').first();
    expect(await first.getAttribute("data-testid")).toBe("stars-person-user-mia");
    expect(await first.textContent()).toContain("Top");
    await stars.getByTestId("stars-expand-all").click();
    expect(await stars.getByTestId("stars-expand-all").getAttribute("aria-expanded")).toBe("true");
    await expect.poll(() => first.textContent()).toContain("Tisch decken");
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(shots, "stars-details.png") });
    await page.close();
  });
});
