// The calendar, timetable, WebUntis, library and canteen widgets on the demo family board in
// Chromium at 1280x800, with the stand-in's content: an agenda event opens its details, the
// widgets show the demo data, and each widget is saved as a screenshot.
import { join } from "node:path";

import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { standinSession } from "./session";

let page: Page;

const session = standinSession({ shots: "board-widgets" });
const { shots } = session;

beforeAll(async () => {
  page = await session.context.newPage();
  const cdp = await session.context.newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${session.ready.httpUrl}/f/demo/`);
  await page.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
});

afterAll(async () => {
  await page?.close();
});

/** The board's widget whose title is `title`, scrolled into view once its content has loaded. */
async function widget(title: string, ready: string): Promise<Locator> {
  const frame = page.locator('[data-testid^="dashboard-widget-widget-"]', {
    has: page.locator(`[data-testid^="dashboard-widget-title-"]:text-is("${title}")`),
  });
  await frame.scrollIntoViewIfNeeded();
  await frame.locator(ready).first().waitFor();
  return frame;
}
/** Signs Anna in through the board's sign-in dialog. */
async function signInAsAnna() {
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.getByRole("button", { name: "Anmelden" }).first().click();
  await page.locator('[data-testid="auth-account-tile-user-anna"]').click();
  for (const digit of "1234") await page.locator(`[data-testid="parent-pin-key-${digit}"]`).click();
  await page.locator('[data-testid="parent-unlock-button"]').click();
  await page.locator('[data-testid="parent-auth-modal"]').waitFor({ state: "detached" });
}
const shoot = (target: Page | Locator, name: string) =>
  target.screenshot({ path: join(shots, `${name}.png`), animations: "disabled" });

describe("board widgets with the demo family's data", () => {
  it("the agenda lists the coming events and opens one in the event dialog", async () => {
    const agenda = await widget("Termine", '[data-testid^="calendar-widget-event-"]');
    const entries = agenda.locator('[data-testid^="calendar-widget-event-"]');
    expect(await entries.count()).toBeGreaterThan(0);
    expect(await entries.count()).toBeLessThanOrEqual(5);
    const first = entries.first();
    const box = await first.boundingBox();
    expect(box!.height).toBeGreaterThanOrEqual(44);
    const title = (await first.locator("span").first().textContent())!;
    await shoot(agenda, "agenda");
    await first.click();
    const dialog = page.getByRole("dialog", { name: "Termindetails" });
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain(title);
    await shoot(page, "agenda-event-dialog");
    await dialog.getByRole("button", { name: "Schliessen" }).last().click();
    await dialog.waitFor({ state: "detached" });
  });

  it("signed in as a parent, the agenda edits an event and shows the change", async () => {
    await signInAsAnna();

    const agenda = await widget("Termine", '[data-testid^="calendar-widget-event-"]');
    await agenda.getByRole("button", { name: "Termin", exact: true }).waitFor();
    // The first event Anna may change: which event comes first depends on the time of day, and
    // the school's calendar is read-only (its events open their details).
    const events = agenda.locator('[data-testid^="calendar-widget-event-"]');
    const dialog = page.getByRole("dialog", { name: "Termin bearbeiten" });
    let testId = "";
    for (let i = 0; i < (await events.count()) && !testId; i += 1) {
      await events.nth(i).click();
      const opened = page.getByRole("dialog", { name: /^Termin/ });
      await opened.waitFor();
      if (await dialog.isVisible()) {
        testId = (await events.nth(i).getAttribute("data-testid"))!;
      } else {
        await opened.getByRole("button", { name: "Schliessen" }).first().click();
        await opened.waitFor({ state: "detached" });
      }
    }
    expect(testId).not.toBe("");
    await dialog.getByLabel("Titel").fill("Schulfest-Planung mit Kuchen");
    await shoot(page, "agenda-event-edit");
    await dialog.getByTestId("event-save-button").click();
    await dialog.waitFor({ state: "detached" });
    await expect
      .poll(() => page.locator(`[data-testid="${testId}"] span`).first().textContent())
      .toBe("Schulfest-Planung mit Kuchen");
    await shoot(agenda, "agenda-after-edit");
  });

  it("the calendar view shows the week and opens an event too", async () => {
    const view = await widget("Kalender", '[data-testid="calendar-view-widget"]');
    expect(await view.getByRole("button", { name: "Woche", pressed: true }).count()).toBe(1);
    await shoot(view, "calendar-view");
    const event = view.locator('[data-testid^="calendar-widget-event-"]').first();
    await event.scrollIntoViewIfNeeded();
    await event.click();
    const dialog = page.getByRole("dialog", { name: /^Termin/ });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Schliessen" }).first().click();
    await dialog.waitFor({ state: "detached" });
  });

  it("the library widget shows each child's loans with the overdue one marked", async () => {
    const library = await widget("Bücherei", '[data-testid="library-loans-list"]');
    const overview = library.locator('[data-testid^="library-loans-overview-"]');
    expect(await overview.count()).toBe(2);
    expect(await overview.first().textContent()).toMatch(/Nächste Rückgabe/);
    const overdue = library.locator('[data-testid^="library-loan-"][data-status="OVERDUE"]');
    expect(await overdue.count()).toBe(1);
    expect(await overdue.textContent()).toContain("Die Schule der magischen Tiere");
    expect(await overdue.textContent()).toContain("Nicht verlängerbar");
    await shoot(library, "library");
  });

  it("the canteen widget shows both accounts with reservations and bookings", async () => {
    const canteen = await widget("Mensa", '[data-testid="pca-canteen-widget"]');
    expect(await canteen.locator('[data-testid^="pca-canteen-account-"]:not([data-testid$="groups"])').count()).toBe(2);
    expect(await canteen.locator('[data-testid^="pca-canteen-reservation-"]').count()).toBe(6);
    expect(await canteen.textContent()).toContain("Guthaben aufgeladen");
    expect(await canteen.textContent()).toMatch(/3,80\s€/);
    await shoot(canteen, "canteen");
  });

  it("the timetable widget shows the plan and the WebUntis widget marks the cancelled lesson", async () => {
    const timetable = await widget("Stundenplan", '[data-testid="timetable-widget"]');
    expect(await timetable.textContent()).toContain("Gymnasium Nord");
    expect(await timetable.getByRole("button", { name: "Bearbeiten" }).count()).toBe(0);
    await shoot(timetable, "timetable");
    const webuntis = await widget("WebUntis-Stundenplan", '[data-testid^="webuntis-lesson-"]');
    const cancelled = webuntis.locator('[data-testid^="webuntis-lesson-"][data-change="CANCELLED"]');
    expect(await cancelled.count()).toBeGreaterThan(0);
    await shoot(webuntis, "webuntis");
  });

  it.each([
    { width: 1280, height: 800, parent: false },
    { width: 1920, height: 1080, parent: false },
    { width: 1280, height: 800, parent: true },
    { width: 1920, height: 1080, parent: true },
  ])("calendar names of 160 characters keep every agenda entry inside the widget at %j", async (row) => {
    const { parent, ...size } = row;
    const api = async <T>(path: string, method = "GET", body?: unknown, token?: string): Promise<T> => {
      const res = await fetch(`${session.ready.httpUrl}/api/v1${path}`, {
        method,
        headers: { "content-type": "application/json", ...(token ? { "x-session-token": token } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return ((await res.json()) as { data: T }).data;
    };
    const { sessionToken } = await api<{ sessionToken: string }>("/auth/session/pin", "POST", {
      userId: "user-anna",
      pin: "1234",
    });
    // One long word and one long sentence: neither wraps by itself the same way.
    const names = [
      "Familienkalender".repeat(10),
      `${"Termine der ganzen Familie ".repeat(6)}und Freunde`.slice(0, 160),
    ];
    const calendars = await api<{ id: string }[]>("/calendars", "GET", undefined, sessionToken);
    for (const [i, calendar] of calendars.entries()) {
      await api(`/calendars/${encodeURIComponent(calendar.id)}`, "PATCH", { name: names[i % 2] }, sessionToken);
    }
    await page.setViewportSize(size);
    await page.reload();
    if (parent) await signInAsAnna();
    const agenda = await widget("Termine", '[data-testid^="calendar-widget-event-"]');
    const newEvent = agenda.getByRole("button", { name: "Termin", exact: true });
    if (parent) await newEvent.waitFor();
    expect(await newEvent.count()).toBe(parent ? 1 : 0);
    const entries = agenda.locator('[data-testid^="calendar-widget-event-"]');
    await expect.poll(() => entries.last().textContent()).toMatch(/Familienkalender|Familie/);
    // Every entry and each of its lines whole in sight: inside every box between it and the widget's
    // frame that clips what overflows it (the scrolling list, the frame itself).
    await expect
      .poll(() =>
        entries.evaluateAll((buttons) =>
          buttons.flatMap((button) =>
            [button, ...button.querySelectorAll("span")].flatMap((element) => {
              const r = element.getBoundingClientRect();
              const cut: string[] = [];
              for (let box = element.parentElement; box; box = box.parentElement) {
                const style = getComputedStyle(box);
                if (style.overflowX !== "visible" || style.overflowY !== "visible") {
                  const b = box.getBoundingClientRect();
                  const top = b.top + box.clientTop;
                  const left = b.left + box.clientLeft;
                  if (r.top < top - 0.5 || r.bottom > top + box.clientHeight + 0.5) cut.push("height");
                  if (r.left < left - 0.5 || r.right > left + box.clientWidth + 0.5) cut.push("width");
                }
                if (box.dataset.testid?.startsWith("dashboard-widget-widget-")) break;
              }
              return cut.length > 0 ? [`${element.textContent?.slice(0, 30)}: ${cut.join(", ")}`] : [];
            }),
          ),
        ),
      )
      .toEqual([]);
    await shoot(agenda, `agenda-long-names-${size.width}x${size.height}${parent ? "-parent" : ""}`);
  });
});
