// The widget settings dialog on the family board of the built app against the stand-in core, in
// Chromium on the kiosk's 1280x800 screen: a parent changes a widget's title and settings, a bad
// value is named in German and blocks saving, and the weather place is found by searching.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { standinSession } from "./session";

const session = standinSession({ shots: "widget-settings" });

const shoot = (page: Page, name: string) => session.shoot(page, name, { animations: "disabled" });
const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);

interface PublishedWidget {
  title: string;
  widgetType: string;
  settings: Record<string, unknown>;
}
async function publishedWidgets(): Promise<PublishedWidget[]> {
  const res = await fetch(`${session.ready.httpUrl}/api/v1/dashboard-layouts?scopeType=FAMILY&status=PUBLISHED`);
  return ((await res.json()) as { data: { widgets: PublishedWidget[] } }).data.widgets;
}

/** The home page signed in as Anna, with the board in edit mode. */
async function editBoard(): Promise<Page> {
  const page = await session.open("/f/demo/");
  await page.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
  await page.getByRole("button", { name: "Anmelden" }).click();
  await byTestId(page, "auth-account-tile-user-anna").click();
  for (const digit of "1234") await byTestId(page, `parent-pin-key-${digit}`).click();
  await byTestId(page, "parent-unlock-button").click();
  await byTestId(page, "parent-auth-modal").waitFor({ state: "detached" });
  await byTestId(page, "dashboard-edit-button").click();
  await byTestId(page, "dashboard-edit-mode-indicator").waitFor();
  return page;
}

/** Opens the settings of the widget titled `title`. */
/** Opens the settings of the widget with this title; of several, the one added last. */
async function openSettings(page: Page, title: string) {
  const item = page
    .locator(`.react-grid-item:has([data-testid^="dashboard-widget-title-"]:text-is("${title}"))`)
    .last();
  await item.locator('[data-testid^="widget-settings-"]').click();
  const dialog = byTestId(page, "widget-settings-dialog");
  await dialog.waitFor();
  return dialog;
}

describe("widget settings", () => {
  it("a parent configures the weather widget; a bad value gets a German error and cannot be saved", async () => {
    const page = await editBoard();
    const dialog = await openSettings(page, "Wetter heute");
    const save = byTestId(page, "widget-settings-save-button");
    const error = byTestId(page, "widget-settings-error");

    await byTestId(page, "widget-settings-title-input").fill("   ");
    await expect.poll(() => error.textContent()).toBe("Bitte einen Namen eingeben.");
    expect(await save.isDisabled()).toBe(true);
    await byTestId(page, "widget-settings-title-input").fill("  Wetter in Barcelona ");

    // The saved places come first ("Zuhause" leading), the search adds the found ones.
    const search = byTestId(page, "widget-setting-weather-location-search");
    await search.click();
    const results = page.locator("#weather-location-results [data-testid^='widget-setting-weather-location-']");
    await expect.poll(() => results.allTextContents()).toEqual(["ZuhauseBerlin, DE", "Oma HamburgHamburg, DE"]);
    await search.fill("Barc");
    await byTestId(page, "widget-setting-weather-location-place-barcelona").waitFor();
    expect(await search.getAttribute("aria-expanded")).toBe("true");
    await shoot(page, "weather-search");
    await byTestId(page, "widget-setting-weather-location-place-barcelona").click();
    expect(await search.inputValue()).toBe("Barcelona");
    expect(await search.getAttribute("aria-expanded")).toBe("false");

    await byTestId(page, "widget-setting-weather-hours").fill("2");
    await expect.poll(() => error.textContent()).toBe("Stunden müssen zwischen 3 und 24 liegen.");
    expect(await save.isDisabled()).toBe(true);
    await shoot(page, "weather-bad-hours");
    await byTestId(page, "widget-setting-weather-hours").fill("");
    await expect.poll(() => error.textContent()).toBe("Stunden müssen zwischen 3 und 24 liegen.");
    await byTestId(page, "widget-setting-weather-hours").fill("6");
    await expect.poll(() => error.count()).toBe(0);
    await byTestId(page, "widget-setting-weather-interval").selectOption("MINUTELY_15");
    await byTestId(page, "widget-setting-weather-field-cloudCover").check();
    await byTestId(page, "widget-setting-weather-field-visibility").uncheck();
    await shoot(page, "weather-ready");
    await save.click();
    await dialog.waitFor({ state: "detached" });

    // The board shows the new title at once; after publishing the core has the settings.
    await page.locator('[data-testid^="dashboard-widget-title-"]:text-is("Wetter in Barcelona")').waitFor();
    await byTestId(page, "dashboard-publish-button").click();
    await byTestId(page, "dashboard-edit-button").waitFor();
    const weather = (await publishedWidgets()).find((w) => w.widgetType === "weather.today-hourly")!;
    expect(weather.title).toBe("Wetter in Barcelona");
    expect(weather.settings).toMatchObject({
      locationId: "place-barcelona",
      hours: 6,
      interval: "MINUTELY_15",
      fields: ["temperature", "rain", "snowfall", "uvIndex", "wind", "cloudCover"],
    });
    await shoot(page, "board-after");
    await page.close();
  });

  it("the agenda and notes forms name their first failing rule; a search without match says so", async () => {
    const page = await editBoard();
    let dialog = await openSettings(page, "Termine");
    const error = byTestId(page, "widget-settings-error");
    await byTestId(page, "widget-setting-calendar-max-events").fill("");
    await expect.poll(() => error.textContent()).toBe("Max. Termine muss zwischen 1 und 20 liegen.");
    await byTestId(page, "widget-setting-calendar-show-overdue-minutes").fill("241");
    // Still the first failing rule.
    expect(await error.textContent()).toBe("Max. Termine muss zwischen 1 und 20 liegen.");
    await byTestId(page, "widget-setting-calendar-max-events").fill("8");
    await expect.poll(() => error.textContent()).toBe("Vergangene Termine müssen zwischen 0 und 240 Minuten liegen.");
    // Only periods the agenda can save are offered.
    expect(await byTestId(page, "widget-setting-calendar-days").locator("option").allTextContents()).toEqual([
      "1 Tag",
      "3 Tage",
      "7 Tage",
    ]);
    await shoot(page, "agenda-error");
    await byTestId(page, "widget-settings-cancel-button").click();
    await dialog.waitFor({ state: "detached" });

    dialog = await openSettings(page, "Notizen");
    await byTestId(page, "widget-setting-note-placeholder").fill("  ");
    await expect.poll(() => error.textContent()).toBe("Bitte einen Platzhalter eingeben.");
    await byTestId(page, "widget-setting-note-placeholder").fill("Was gibt es Neues?");
    await byTestId(page, "widget-setting-note-accent").selectOption("MINT");
    await shoot(page, "notes-form");
    await byTestId(page, "widget-settings-save-button").click();
    await dialog.waitFor({ state: "detached" });

    // A rain radar from the catalog: a search that finds nothing, then one that does.
    await byTestId(page, "widget-add-button").click();
    await byTestId(page, "widget-catalog-item-weather.rain-radar").click();
    await byTestId(page, "widget-catalog-dialog").waitFor({ state: "detached" });
    await openSettings(page, "Regenradar");
    const search = byTestId(page, "widget-setting-weather-location-search");
    await search.fill("Atlantis");
    await page.getByText("Kein Ort gefunden.").waitFor();
    await search.fill("brem");
    await byTestId(page, "widget-setting-weather-location-place-bremerhaven").waitFor();
    expect(await page.getByText("Kein Ort gefunden.").count()).toBe(0);
    await byTestId(page, "widget-setting-weather-location-place-bremen").click();
    await byTestId(page, "widget-setting-rain-radar-zoom").fill("13");
    await expect.poll(() => error.textContent()).toBe("Zoom muss zwischen 6 und 12 liegen.");
    await byTestId(page, "widget-setting-rain-radar-zoom").fill("10");
    await shoot(page, "radar-form");
    await byTestId(page, "widget-settings-save-button").click();
    await byTestId(page, "dashboard-publish-button").click();
    await byTestId(page, "dashboard-edit-button").waitFor();

    const widgets = await publishedWidgets();
    expect(widgets.find((w) => w.widgetType === "notes.board")!.settings).toMatchObject({
      placeholder: "Was gibt es Neues?",
      accent: "MINT",
    });
    expect(widgets.find((w) => w.widgetType === "weather.rain-radar")!.settings).toMatchObject({
      locationId: "place-bremen",
      zoom: 10,
    });
    // The chosen place is a saved one from now on.
    const saved = (await (await fetch(`${session.ready.httpUrl}/api/v1/weather/locations`)).json()) as {
      data: { id: string }[];
    };
    expect(saved.data.map((l) => l.id)).toContain("place-bremen");
    await page.close();
  });

  it("the library and canteen forms offer the family's connections, or say where to create one", async () => {
    const page = await editBoard();
    for (const type of ["library.loans", "canteen.pca"]) {
      await byTestId(page, "widget-add-button").click();
      await byTestId(page, `widget-catalog-item-${type}`).click();
      await byTestId(page, "widget-catalog-dialog").waitFor({ state: "detached" });
    }
    let dialog = await openSettings(page, "Bücherei");
    const error = byTestId(page, "widget-settings-error");
    expect(await error.textContent()).toBe("Bitte mindestens einen LMSCloud-Ausweis auswählen.");
    const account = byTestId(page, "widget-setting-library-account-integration-library-mia");
    expect(await account.locator("xpath=ancestor::label").textContent()).toBe(
      "Stadtbücherei Miahttps://stadtbuecherei.example/ · A123456",
    );
    await account.check();
    await expect.poll(() => error.count()).toBe(0);
    await byTestId(page, "widget-setting-library-due-within-days").fill("400");
    await expect.poll(() => error.textContent()).toBe("Rückgaben bis in Tage muss zwischen 0 und 365 liegen.");
    await byTestId(page, "widget-setting-library-due-within-days").fill("21");
    await shoot(page, "library-form");
    await byTestId(page, "widget-settings-save-button").click();
    await dialog.waitFor({ state: "detached" });

    dialog = await openSettings(page, "Mensa");
    // The demo's canteen accounts are offered; none is chosen for the new widget yet.
    await byTestId(page, "widget-setting-pca-canteen-account-integration-canteen-tom").waitFor();
    expect(await byTestId(page, "widget-setting-pca-canteen-hint").count()).toBe(0);
    await byTestId(page, "widget-setting-pca-canteen-show-bookings").uncheck();
    await byTestId(page, "widget-setting-pca-canteen-show-reservations").uncheck();
    await byTestId(page, "widget-setting-pca-canteen-mode-error").waitFor();
    await shoot(page, "canteen-form");
    await byTestId(page, "widget-settings-close-button").click();
    await dialog.waitFor({ state: "detached" });
    await byTestId(page, "dashboard-discard-button").click();
    await byTestId(page, "dashboard-edit-button").waitFor();
    await page.close();
  });

  it("daily advice: pollen region, warning district by name or by its key", async () => {
    const page = await editBoard();
    await byTestId(page, "widget-add-button").click();
    await byTestId(page, "widget-catalog-item-weather.daily-advice").click();
    await byTestId(page, "widget-catalog-dialog").waitFor({ state: "detached" });
    const dialog = await openSettings(page, "Tageshinweise");
    const pollen = byTestId(page, "widget-setting-daily-advice-pollen-region");
    await expect.poll(() => pollen.locator("option").count()).toBe(7);
    await pollen.selectOption({ label: "Bayern - Mainfranken" });

    const search = byTestId(page, "widget-setting-daily-advice-warning-region-search");
    const regions = byTestId(page, "widget-setting-daily-advice-warning-region");
    await search.fill("münchen");
    await expect
      .poll(() => regions.locator("option").allTextContents())
      .toEqual(["Keine Warnregion", "München, Landeshauptstadt, Bayern", "Landkreis München, Bayern"]);
    await regions.selectOption("091840000000");
    await search.fill("Atlantis");
    await byTestId(page, "widget-setting-daily-advice-warning-region-none").waitFor();
    await search.fill("05315 000");
    await byTestId(page, "widget-setting-daily-advice-warning-region-apply").click();
    expect(await byTestId(page, "widget-setting-daily-advice-warning-region-apply").textContent()).toBe(
      "ARS 053150000000 übernehmen",
    );
    await expect.poll(() => regions.inputValue()).toBe("053150000000");
    await byTestId(page, "widget-setting-daily-advice-visible-pollen").check();
    await shoot(page, "daily-advice-form");
    await byTestId(page, "widget-settings-save-button").click();
    await dialog.waitFor({ state: "detached" });
    await byTestId(page, "dashboard-publish-button").click();
    await byTestId(page, "dashboard-edit-button").waitFor();
    // The board has a daily-advice widget of its own: the edited one is the widget with the new district.
    const advice = (await publishedWidgets()).find(
      (w) => w.widgetType === "weather.daily-advice" && w.settings.ninaArs === "053150000000",
    )!;
    expect(advice.settings).toMatchObject({
      pollenPartRegionId: 124,
      ninaArs: "053150000000",
      visibleAdvice: expect.arrayContaining(["rain", "umbrella", "uv", "airQuality", "sunset", "pollen"]),
    });
    await page.close();
  });
});
