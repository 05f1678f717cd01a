// The live-event bridge in Chromium against the stand-in: one socket per page, change events
// refetch the live key groups once per burst, a reopened socket refetches all six.
import { join, resolve } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { buildPreview, serveFolder } from "../../preview/buildPreview.mjs";
import { control, kioskDir, screenshot } from "./harness.mjs";
import { standinSession } from "./session";

let preview: Awaited<ReturnType<typeof serveFolder>>;

beforeAll(async () => {
  const outDir = join(resolve(kioskDir, "..", "..", "build"), "preview", "live-test");
  preview = await serveFolder(await buildPreview("live", outDir));
}, 120_000);

const session = standinSession({ env: () => ({ PELLORA_STANDIN_ALLOWED_ORIGINS: new URL(preview.url).origin }) });

afterAll(async () => {
  await preview?.stop();
});

const fetches = (page: Page) =>
  page.evaluate(() => ({ ...(window as unknown as { __liveFetches: Record<string, number> }).__liveFetches }));
const openSockets = async () => ((await control(session.ready, "ui-socket-count")) as { open: number }).open;

describe("live refresh", () => {
  it("a burst of change events refetches each live key group once; a reopened socket all six", async () => {
    const page = await session.context.newPage();
    await page.goto(
      `${preview.url}?http=${encodeURIComponent(`${session.ready.httpUrl}/api/v1`)}&ws=${encodeURIComponent(`${session.ready.wsUrl}/ws`)}`,
    );
    await page.locator('[data-testid="live-socket"][data-status="open"]').waitFor();
    await expect.poll(() => fetches(page)).toMatchObject({ tasks: 1, health: 1 });
    // Mounted twice at once (strict mode), the bridge still holds one socket.
    expect(await openSockets()).toBe(1);

    await control(session.ready, "ui-event", { name: "task.completed", payload: { taskId: "t1" }, repeat: 30 });
    await expect
      .poll(() => fetches(page))
      .toEqual({ tasks: 2, routines: 2, calendars: 2, "calendar-events": 2, dashboard: 2, health: 1 });
    await page.waitForTimeout(400);
    expect((await fetches(page)).tasks).toBe(2);
    expect(await page.getByTestId("live-socket").textContent()).toContain("task.completed");
    await screenshot(page, "live-refresh");

    await control(session.ready, "drop-ui-sockets");
    await page.locator('[data-testid="live-socket"][data-status="open"]').waitFor();
    await expect
      .poll(() => fetches(page))
      .toEqual({ tasks: 3, routines: 3, calendars: 3, "calendar-events": 3, dashboard: 3, health: 2 });
    expect(await openSockets()).toBe(1);
    await page.close();
  });
});
