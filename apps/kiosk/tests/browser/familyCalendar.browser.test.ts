// The family calendar page of the built app against the stand-in core, in Chromium on a 1280x800
// touch screen: a parent creates, changes and deletes an event; a child only looks.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { berlinToday } from "./berlinClock";
import { signInByDialog } from "./kioskSignIn";
import { standinSession } from "./session";

const session = standinSession({ shots: "family-calendar" });

async function open(path = "/calendar", size = { width: 1280, height: 800 }): Promise<Page> {
  const page = await session.open(`/f/demo${path}`, { zone: "Europe/Berlin", touch: true, size });
  await page.waitForSelector('[data-testid^="calendar-widget-event-"]');
  return page;
}

const shoot = (page: Page, name: string) => session.shoot(page, name, { animations: "disabled" });
const eventBlock = (page: Page, title: string) =>
  page.locator('[data-testid^="calendar-widget-event-"]', { hasText: title });
const dialog = (page: Page) => page.getByTestId("event-dialog");

describe("family calendar page", () => {
  it("a parent creates, changes and deletes an event", async () => {
    const page = await open();
    expect(await page.getByRole("heading", { name: "Kalender" }).isVisible()).toBe(true);
    await shoot(page, "signed-out");
    await signInByDialog(page, "user-anna", "1234");

    const slot = page.getByTestId(`calendar-hour-slot-${berlinToday()}-20`);
    await expect.poll(() => slot.isEnabled()).toBe(true);
    await slot.click();
    await expect.poll(() => dialog(page).getByRole("heading").textContent()).toBe("Termin erstellen");
    expect(await page.getByTestId("event-start-input").inputValue()).toBe(`${berlinToday()}T20:00`);
    expect(await page.getByTestId("event-end-input").inputValue()).toBe(`${berlinToday()}T21:00`);
    expect(await dialog(page).getByLabel("Kalender").inputValue()).toBe("cal-family");
    // Only the calendars this page shows: an event saved into a personal one would vanish from it.
    expect(await dialog(page).getByLabel("Kalender").locator("option").allTextContents()).toEqual(["Familie"]);
    await page.getByTestId("event-title-input").fill("Frühstück mit Oma");
    await dialog(page).getByPlaceholder("Ort").fill("Café am Markt");
    await page.getByTestId("event-participant-user-mia").check();
    await shoot(page, "create-dialog");
    await page.getByTestId("event-save-button").click();
    await dialog(page).waitFor({ state: "detached" });
    await eventBlock(page, "Frühstück mit Oma").waitFor();
    await shoot(page, "created");
    await page.setViewportSize({ width: 1920, height: 1080 });
    await shoot(page, "created-1920x1080");
    await page.setViewportSize({ width: 1280, height: 800 });

    await eventBlock(page, "Frühstück mit Oma").click();
    await expect.poll(() => dialog(page).getByRole("heading").textContent()).toBe("Termin bearbeiten");
    expect(await page.getByTestId("event-participant-user-mia").isChecked()).toBe(true);
    // An end before the start is refused in the form and nothing is sent.
    await page.getByTestId("event-end-input").fill(`${berlinToday()}T19:00`);
    await page.getByTestId("event-save-button").click();
    expect(await dialog(page).getByRole("alert").textContent()).toBe("Das Ende liegt vor dem Beginn.");
    await page.getByTestId("event-end-input").fill(`${berlinToday()}T22:00`);
    await page.getByTestId("event-title-input").fill("Großes Frühstück");
    await shoot(page, "edit-dialog");
    await page.getByTestId("event-save-button").click();
    await dialog(page).waitFor({ state: "detached" });
    await eventBlock(page, "Großes Frühstück").waitFor();
    const stored = await fetch(`${session.ready.httpUrl}/api/v1/calendar/events?calendarId=cal-family`);
    const mine = ((await stored.json()) as { data: { title: string; endAt: string; location: string }[] }).data.find(
      (e) => e.title === "Großes Frühstück",
    );
    expect(mine?.location).toBe("Café am Markt");
    expect(new Date(mine!.endAt).toLocaleTimeString("de-DE", { timeZone: "Europe/Berlin" })).toBe("22:00:00");
    await shoot(page, "changed");

    await eventBlock(page, "Großes Frühstück").click();
    await dialog(page).getByRole("button", { name: "Löschen" }).click();
    await dialog(page).waitFor({ state: "detached" });
    await eventBlock(page, "Großes Frühstück").waitFor({ state: "detached" });
    await shoot(page, "deleted");
    await page.close();
  });

  it("a date of a series says so and is changed on its own", async () => {
    const page = await open();
    await signInByDialog(page, "user-anna", "1234");
    await page.getByRole("button", { name: "Nächster Zeitraum" }).click();
    await eventBlock(page, "Wocheneinkauf").click();
    await dialog(page).getByText("Dieser Termin ist Teil einer Terminserie.").waitFor();
    expect(await dialog(page).getByRole("radio").count()).toBe(0);
    await shoot(page, "series-date");
    await dialog(page).getByRole("button", { name: "Schliessen" }).click();
    await page.close();
  });

  it("a child without the right to write only looks at events", async () => {
    const page = await open();
    await signInByDialog(page, "user-mia", "");
    expect(await page.getByTestId(`calendar-hour-slot-${berlinToday()}-20`).isDisabled()).toBe(true);
    await page.locator('[data-testid^="calendar-widget-event-"]').first().click();
    await expect.poll(() => dialog(page).getByRole("heading").textContent()).toBe("Termindetails");
    expect(await page.getByTestId("event-save-button").count()).toBe(0);
    expect(await dialog(page).getByRole("button", { name: "Löschen" }).count()).toBe(0);
    expect(await page.getByTestId("event-detail-time").textContent()).toMatch(/^\d{2}\.\d{2}\.\d{4}/);
    await shoot(page, "child-details");
    await page.keyboard.press("Escape");
    expect(await dialog(page).isVisible()).toBe(true);
    await dialog(page).getByRole("button", { name: "Schliessen" }).last().click();
    await dialog(page).waitFor({ state: "detached" });
    await page.close();
  });

  it("an event made elsewhere appears after its live event", async () => {
    const page = await open();
    const api = (path: string, body: unknown, token?: string) =>
      fetch(`${session.ready.httpUrl}/api/v1${path}`, {
        method: "POST",
        headers: { "content-type": "application/json", ...(token ? { "x-session-token": token } : {}) },
        body: JSON.stringify(body),
      }).then((r) => r.json() as Promise<{ data: { sessionToken: string } }>);
    const token = (await api("/auth/session/pin", { userId: "user-anna", pin: "1234" })).data.sessionToken;
    const start = new Date(`${berlinToday()}T18:00:00`);
    await api(
      "/calendar/events",
      {
        title: "Spieleabend",
        calendarId: "cal-family",
        startAt: start.toISOString(),
        endAt: new Date(start.getTime() + 3600_000).toISOString(),
      },
      token,
    );
    await eventBlock(page, "Spieleabend").waitFor();
    await shoot(page, "live-event");
    await page.close();
  });
});

describe("calendar widgets on a person's page", () => {
  it.each([
    ["1280x800", { width: 1280, height: 800 }],
    ["1920x1080", { width: 1920, height: 1080 }],
  ])("signed out, a new event asks for the sign-in first and opens after it (%s)", async (size, viewport) => {
    const title = `Elternabend ${size}`;
    const page = await open("/profile/user-anna", viewport);
    await page.getByRole("button", { name: "Termin", exact: true }).first().click();
    // The sign-in comes first; the event dialog waits for it.
    await page.getByTestId("auth-account-tile-user-anna").waitFor();
    expect(await dialog(page).count()).toBe(0);
    await shoot(page, `profile-sign-in-first-${size}`);
    await page.getByTestId("auth-account-tile-user-anna").click();
    for (const digit of "1234") await page.getByTestId(`parent-pin-key-${digit}`).click();
    await page.getByTestId("parent-unlock-button").click();

    await expect.poll(() => dialog(page).getByRole("heading").textContent()).toBe("Termin erstellen");
    await page.getByTestId("event-title-input").fill(title);
    await shoot(page, `profile-create-after-sign-in-${size}`);
    await page.getByTestId("event-save-button").click();
    await dialog(page).waitFor({ state: "detached" });
    await eventBlock(page, title).first().waitFor();
    await shoot(page, `profile-created-${size}`);
    await page.close();
  });
});
