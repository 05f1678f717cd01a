// Changes made on one screen reach the family home open on another without a reload, in Chromium
// at 1280x800 against the stand-in core: an event created on the calendar page appears in the
// board's calendar widgets, and a changed avatar appears on the person's tile.
import { join } from "node:path";

import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { berlin } from "./berlinClock";
import { signInByDialog } from "./kioskSignIn";
import { standinSession } from "./session";

// A busy machine may take a while for the live event and the refetch after it.
const POLL = { timeout: 10_000 };

const session = standinSession({ shots: "home-live" });
const { shots } = session;

async function open(path: string): Promise<Page> {
  const page = await session.open(`/f/demo${path}`, { zone: "Europe/Berlin", touch: true });
  return page;
}

const shoot = (target: Page | Locator, name: string) =>
  target.screenshot({ path: join(shots, `${name}.png`), animations: "disabled" });

/** The board's widget titled `title`. */
const widget = (page: Page, title: string) =>
  page.locator('[data-testid^="dashboard-widget-widget-"]', {
    has: page.locator(`[data-testid^="dashboard-widget-title-"]:text-is("${title}")`),
  });

/** The avatar drawing inside `tile`, without the ids React makes up for each rendering. */
const drawing = async (tile: Locator) => (await tile.innerHTML()).replace(/_r_[0-9a-z]+_/g, "_id_");

/** Moves the kiosk to `path` the way its own links do, so that the session in memory stays. */
async function goTo(page: Page, path: string) {
  await page.evaluate((to) => {
    window.history.pushState(null, "", to);
    window.dispatchEvent(new PopStateEvent("popstate"));
  }, `/f/demo${path}`);
}

describe("the family home follows changes made elsewhere", () => {
  it("an event created on the calendar page appears in the home board's agenda and calendar view", async () => {
    const home = await open("/");
    const agenda = widget(home, "Termine");
    const view = widget(home, "Kalender");
    await agenda.locator('[data-testid^="calendar-widget-event-"]').first().waitFor();
    await view.locator('[data-testid^="calendar-widget-event-"]').first().waitFor();
    const title = "Laternenumzug";
    const entry = (frame: Locator) => frame.locator('[data-testid^="calendar-widget-event-"]', { hasText: title });
    expect(await entry(agenda).count()).toBe(0);

    // Starting now, so that it is among the agenda's next entries whenever the test runs.
    const start = new Date(Math.floor(Date.now() / 60_000) * 60_000);
    const from = berlin(start);
    const to = berlin(new Date(start.getTime() + 30 * 60_000));
    const calendar = await open("/calendar");
    await signInByDialog(calendar, "user-anna", "1234");
    // Any hour of today opens the dialog (the grid does not draw the late evening's hours); the
    // times are entered below.
    const slot = calendar.locator(`[data-testid^="calendar-hour-slot-${from.key}-"]`).first();
    await expect.poll(() => slot.isEnabled(), POLL).toBe(true);
    await slot.click();
    const dialog = calendar.getByTestId("event-dialog");
    await calendar.getByTestId("event-title-input").fill(title);
    await calendar.getByTestId("event-start-input").fill(`${from.key}T${from.clock}`);
    await calendar.getByTestId("event-end-input").fill(`${to.key}T${to.clock}`);
    expect(await dialog.getByLabel("Kalender").inputValue()).toBe("cal-family");
    await calendar.getByTestId("event-save-button").click();
    await dialog.waitFor({ state: "detached" });
    await calendar.close();

    await entry(agenda).waitFor(POLL);
    await agenda.scrollIntoViewIfNeeded();
    await shoot(agenda, "agenda-with-new-event");
    // The calendar view's week grid draws the hours from 06:00 to 21:00: in the late evening and
    // at night the new event lies outside it.
    if (from.clock >= "06:00" && `${to.key}T${to.clock}` <= `${from.key}T21:00`) {
      await entry(view).waitFor(POLL);
      await entry(view).scrollIntoViewIfNeeded();
      await shoot(view, "calendar-view-with-new-event");
    }
    await home.close();
  });

  it("an avatar changed on the profile page shows on the person's tile of the family home", async () => {
    const home = await open("/");
    const tile = home.getByTestId("profile-avatar-user-tom");
    await tile.locator("svg").first().waitFor();
    const before = await drawing(tile);

    const profile = await open("/");
    await profile.getByRole("button", { name: "Anmelden" }).click();
    await profile.getByTestId("auth-account-tile-user-tom").click();
    for (const digit of "2468") await profile.getByTestId(`parent-pin-key-${digit}`).click();
    await profile.getByTestId("parent-unlock-button").click();
    await profile.getByRole("button", { name: "Abmelden" }).waitFor();
    await goTo(profile, "/profile/user-tom");
    await profile.getByTestId("profile-presentation-button").click();
    await profile.getByRole("button", { name: "Avatar", exact: true }).click();
    await profile.getByRole("button", { name: "Haare und Kopfbedeckung Hat" }).click();
    await profile.getByRole("button", { name: "Kleidungsfarbe PastelGreen" }).click();
    await profile.getByTestId("profile-presentation-save-button").click();
    await profile.getByTestId("profile-editor").waitFor({ state: "detached" });
    await profile.close();

    await expect.poll(() => drawing(tile), POLL).not.toBe(before);
    await shoot(home.getByTestId("profile-card-user-tom"), "tile-after-avatar-change");
    // The tile now draws what a freshly opened family home draws from the saved avatar.
    const fresh = await open("/");
    const freshTile = fresh.getByTestId("profile-avatar-user-tom");
    await freshTile.locator("svg").first().waitFor();
    // (Compared as booleans: a mismatch of two long drawings would flood the log.)
    expect((await drawing(tile)) === (await drawing(freshTile))).toBe(true);
    await fresh.close();
    await home.close();
  });
});
