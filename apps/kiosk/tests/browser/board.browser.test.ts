import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { takeConsoleErrors } from "./harness.mjs";
import { standinSession } from "./session";

const session = standinSession({ shots: "board" });

const frames = (page: Page) => page.$$('[data-testid^="dashboard-widget-widget-"]');
const shoot = (page: Page, name: string) => session.shoot(page, name, { fullPage: true });

async function openHome() {
  const page = await session.open("/f/demo/");
  await page.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
  return page;
}

async function signIn(page: Page, userId: string, pin: string) {
  await page.getByTestId("login-button").click();
  await page.getByTestId(`auth-account-tile-${userId}`).click();
  for (const digit of pin) await page.getByTestId(`parent-pin-key-${digit}`).click();
  await page.getByTestId("parent-unlock-button").click();
  await page.getByRole("button", { name: "Abmelden" }).waitFor();
}

async function familyLayout() {
  const res = await fetch(`${session.ready.httpUrl}/api/v1/dashboard-layouts?scopeType=FAMILY&status=PUBLISHED`);
  return ((await res.json()) as { data: { widgets: { widgetType: string; position: { y: number; h: number } }[] } })
    .data.widgets;
}

describe("family board", () => {
  it("a child sees the board but no edit controls", async () => {
    const page = await openHome();
    expect(await frames(page)).toHaveLength((await familyLayout()).length);
    expect(await page.$('[data-testid="dashboard-edit-button"]')).toBeNull();
    await signIn(page, "user-mia", "");
    expect(await page.$('[data-testid="dashboard-edit-button"]')).toBeNull();
    await shoot(page, "child");
    await page.close();
  });

  it("a child ticking another's task sees the core's refusal, and the task stays open", async () => {
    const page = await openHome();
    await signIn(page, "user-mia", "");
    const row = page.locator('[data-testid^="task-row-"]', { hasText: "Hausaufgaben machen" }).first();
    await row.waitFor();
    expect(await row.getAttribute("data-state")).toBe("OPEN");
    await row.locator('[data-testid^="task-action-"]').click();
    const alert = page.getByTestId("board-action-error").first();
    await alert.waitFor();
    expect(await alert.textContent()).toBe("Das ist nicht deine Aufgabe.");
    expect(await row.getAttribute("data-state")).toBe("OPEN");
    await shoot(page, "refused-action");
    await alert.getByRole("button", { name: "Hinweis schließen" }).click();
    await expect.poll(() => page.getByTestId("board-action-error").count()).toBe(0);
    await page.close();
    // The refusal the test asked for is the only error the page logged.
    expect(takeConsoleErrors().filter((e) => !/status of 403 /.test(e))).toEqual([]);
  });

  it("a parent adds, resizes and publishes; another page then sees the published board", async () => {
    const seeded = (await familyLayout()).length;
    const other = await openHome();
    const page = await openHome();
    await shoot(page, "home");
    await signIn(page, "user-anna", "1234");
    await page.click('[data-testid="dashboard-edit-button"]');
    await page.waitForSelector('[data-testid="dashboard-edit-mode-indicator"]');
    await page.waitForSelector('[data-testid^="widget-settings-"]');
    expect(await page.textContent('[data-testid="dashboard-widget-count-label"]')).toBe(`${seeded} Widgets`);
    await shoot(page, "edit-mode");

    await page.click('[data-testid="widget-add-button"]');
    await page.waitForSelector('[data-testid="widget-catalog-dialog"]');
    await page.waitForSelector('[data-testid="widget-catalog-item-stars.summary"]');
    await shoot(page, "catalog");
    await page.click('[data-testid="widget-catalog-item-stars.summary"]');
    await page.waitForSelector('[data-testid="widget-catalog-dialog"]', { state: "detached" });
    await expect
      .poll(() => page.textContent('[data-testid="dashboard-widget-count-label"]'))
      .toBe(`${seeded + 1} Widgets`);

    // Make the weather widget (not auto-height) two rows taller with its bottom handle.
    const before = await familyLayout();
    const weather = page.locator('.react-grid-item:has([data-testid^="dashboard-widget-title-"]:text("Wetter heute"))');
    // Away from the edit bar that sticks to the bottom of the view.
    await weather.locator(".react-resizable-handle-s").scrollIntoViewIfNeeded();
    await page.evaluate(() => window.scrollBy(0, 250));
    const handle = await weather.locator(".react-resizable-handle-s").boundingBox();
    await page.mouse.move(handle!.x + handle!.width / 2, handle!.y + handle!.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 12; i += 1) await page.mouse.move(handle!.x + handle!.width / 2, handle!.y + i * 10);
    // The drop is stored once the core has answered the new position: wait for that answer,
    // however long a busy machine takes, before publishing.
    const stored = page.waitForResponse(
      (r) => r.request().method() !== "GET" && /\/api\/v1\/widgets\/[^/]+\/position$/.test(r.url()) && r.ok(),
    );
    await page.mouse.up();
    await stored;
    await shoot(page, "resized");

    await page.click('[data-testid="dashboard-publish-button"]');
    await page.waitForSelector('[data-testid="dashboard-edit-button"]');
    await expect.poll(async () => (await frames(page)).length).toBe(seeded + 1);
    const after = await familyLayout();
    expect(after.map((w) => w.widgetType)).toContain("stars.summary");
    const weatherBefore = before.find((w) => w.widgetType === "weather.today-hourly")!;
    const weatherAfter = after.find((w) => w.widgetType === "weather.today-hourly")!;
    expect(weatherAfter.position.h).toBeGreaterThan(weatherBefore.position.h);
    await shoot(page, "published");

    expect(await frames(other)).toHaveLength(seeded);
    await other.reload();
    await other.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
    await expect.poll(async () => (await frames(other)).length).toBe(seeded + 1);
    await other.close();
    await page.close();
  });

  it("keeps the order the parent sees: a grown widget keeps its place, one dragged up lands higher, and so after saving", async () => {
    const page = await openHome();
    await page.setViewportSize({ width: 1280, height: 1800 });
    await signIn(page, "user-anna", "1234");
    await page.click('[data-testid="dashboard-edit-button"]');
    await page.waitForSelector('[data-testid="dashboard-edit-mode-indicator"]');
    const item = (title: string) =>
      page.locator(`.react-grid-item:has([data-testid^="dashboard-widget-title-"]:text-is("${title}"))`);
    /** The widgets' titles from top to bottom, as the page shows them. */
    const order = () =>
      page.$$eval('.react-grid-item [data-testid^="dashboard-widget-title-"]', (titles) =>
        titles
          .map((t) => {
            const box = t.getBoundingClientRect();
            return [box.top + window.scrollY, box.left, t.textContent ?? ""] as const;
          })
          // Row by row, and left to right within a row: widgets side by side keep one order.
          .sort((a, b) => a[0] - b[0] || a[1] - b[1])
          .map(([, , title]) => title),
      );
    const drag = async (from: { x: number; y: number }, to: { x: number; y: number }) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      for (let i = 1; i <= 12; i += 1)
        await page.mouse.move(from.x + ((to.x - from.x) * i) / 12, from.y + ((to.y - from.y) * i) / 12);
      await page.mouse.up();
    };
    /** The next stored move of a widget. */
    const stores = () => page.waitForResponse((r) => r.request().method() !== "GET" && /\/widgets\//.test(r.url()));
    // The board's order once its widgets are drawn.
    await item("Wetter heute").waitFor();
    const first = await order();

    // "Wetter heute" one row taller by its bottom edge: every widget keeps its place.
    const weather = item("Wetter heute");
    await weather.scrollIntoViewIfNeeded();
    const edge = (await weather.locator(".react-resizable-handle-s").boundingBox())!;
    let stored = stores();
    await drag(
      { x: edge.x + edge.width / 2, y: edge.y + edge.height / 2 },
      { x: edge.x + edge.width / 2, y: edge.y + 60 },
    );
    await stored;
    await expect.poll(order).toEqual(first);
    // Every move of the resize stored and the board drawn again from the core's rows ("Speichern"
    // waits for both): the next drag starts from the rows the core keeps.
    await expect.poll(() => page.getByTestId("dashboard-publish-button").isEnabled()).toBe(true);

    // The widget below "Wetter heute" dragged up onto its top: it lands above it.
    const index = first.indexOf("Wetter heute");
    const below = first[index + 1]!;
    await item(below).scrollIntoViewIfNeeded();
    await weather.scrollIntoViewIfNeeded();
    const handle = (await item(below).locator(".widget-drag-handle").first().boundingBox())!;
    stored = stores();
    await drag(
      { x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 },
      { x: handle.x + handle.width / 2, y: (await weather.boundingBox())!.y + 10 },
    );
    // What the parent sees on letting go (the grid drops its placeholder with the final layout):
    // the grid pushed the widgets it passed below it. The widgets slide to their places, so the
    // order is read once they stand still.
    await page.waitForSelector(".react-grid-placeholder", { state: "detached" });
    await page.waitForFunction(() =>
      document
        .getAnimations()
        .every(
          (a) =>
            !(a instanceof CSSTransition) ||
            !(a.effect as KeyframeEffect | null)?.target?.classList.contains("react-grid-item"),
        ),
    );
    const moved = await order();
    expect(moved.indexOf(below)).toBeLessThan(moved.indexOf("Wetter heute"));
    expect([...moved].sort()).toEqual([...first].sort());
    await stored;
    // Once every move is stored and the board drawn again from the core's rows ("Speichern" waits
    // for both), the order is the one seen on letting go.
    await expect.poll(() => page.getByTestId("dashboard-publish-button").isEnabled()).toBe(true);
    await expect.poll(order).toEqual(moved);

    await page.click('[data-testid="dashboard-publish-button"]');
    await page.waitForSelector('[data-testid="dashboard-edit-button"]');
    await page.reload();
    await page.waitForSelector('[data-testid^="dashboard-widget-widget-"]');
    await expect
      .poll(() =>
        page.$$eval('[data-testid^="dashboard-widget-title-"]', (titles) =>
          titles
            .map((t) => [t.getBoundingClientRect().top, t.textContent ?? ""] as const)
            .sort((a, b) => a[0] - b[0])
            .map(([, title]) => title),
        ),
      )
      .toEqual(moved);
    await shoot(page, "order-kept");
    await page.close();
  });
});
