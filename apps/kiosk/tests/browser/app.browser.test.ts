import type { BrowserContext, Page, Request } from "playwright-core";
import { describe, expect, it } from "vitest";

import { standinSession } from "./session";

const session = standinSession();

async function openPage(context: BrowserContext) {
  const page = await context.newPage();
  const requests: Request[] = [];
  page.on("request", (r) => requests.push(r));
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return { page, requests, errors };
}

const routeReports = (requests: Request[]) =>
  requests
    .filter((r) => r.method() === "PUT" && r.url() === `${session.ready.httpUrl}/api/v1/kiosk/route`)
    .map((r) => (JSON.parse(r.postData() ?? "{}") as { route: string }).route);

/** The key of the page shown. */
const shownPage = (page: Page) => page.getAttribute("[data-page]", "data-page");

describe("built app against the stand-in core", () => {
  it("the session.ready file names the stand-in's loopback addresses", () => {
    expect(session.ready.httpUrl).toBe(`http://127.0.0.1:${session.ready.port}`);
    expect(session.ready.wsUrl).toBe(`ws://127.0.0.1:${session.ready.port}`);
    expect(session.ready.pid).toBeGreaterThan(0);
  });

  it("a browser page under /f/<id>/ takes its configuration from the server and reports its route", async () => {
    const { page, requests, errors } = await openPage(session.context);
    await page.goto(`${session.ready.httpUrl}/f/demo/`);
    await page.waitForSelector('[data-testid="page-family-home"]');
    await page.getByRole("heading", { level: 1, name: "Familie Beispiel" }).waitFor();
    expect(requests.some((r) => r.url() === `${session.ready.httpUrl}/api/v1/dashboard/family`)).toBe(true);
    expect(await page.getAttribute("html", "lang")).toBe("de");
    expect(requests.some((r) => r.url() === `${session.ready.httpUrl}/runtime-config/demo`)).toBe(true);
    await expect.poll(() => routeReports(requests)).toEqual(["/"]);
    expect(requests.some((r) => r.url().includes(":4317/"))).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a deep link two levels below the base path loads the app's own files and its styles", async () => {
    const { page, requests } = await openPage(session.context);
    const failed: string[] = [];
    page.on("response", (r) => {
      if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`);
    });
    await page.goto(`${session.ready.httpUrl}/f/demo/parents/tasks`);
    await page.waitForSelector('[data-testid="parent-access-denied"]');
    const assetRequests = requests.map((r) => r.url()).filter((u) => u.includes("/assets/"));
    expect(assetRequests.length).toBeGreaterThan(0);
    for (const url of assetRequests) expect(url).toMatch(new RegExp(`^${session.ready.httpUrl}/f/demo/assets/`));
    expect(failed).toEqual([]);
    // The page's stylesheet applies: the heading has its size.
    expect(await page.$eval("h1", (h) => getComputedStyle(h).fontSize)).toBe("30px");
    await page.close();
  });

  it("a deep link under the base path is routed and redirected there", async () => {
    const { page, requests } = await openPage(session.context);
    await page.goto(`${session.ready.httpUrl}/f/demo/parent/abc`);
    await page.waitForURL(`${session.ready.httpUrl}/f/demo/parents`);
    await page.getByRole("heading", { name: "Elternmodus" }).waitFor();
    await expect.poll(() => routeReports(requests)).toContain("/parents");
    await page.close();
  });

  it("a new page starts at its top; going back returns to where the family home was left", async () => {
    const { page, errors } = await openPage(session.context);
    await page.goto(`${session.ready.httpUrl}/f/demo/`);
    await page.getByRole("heading", { level: 1, name: "Familie Beispiel" }).waitFor();
    await page.getByText("Aufgaben werden geladen.").waitFor({ state: "detached" });
    await page.evaluate(() => window.scrollTo(0, 400));
    await page.waitForFunction(() => window.scrollY === 400);
    // Opened from the script: a click through the browser would first scroll the tile into view.
    await page.$eval('[data-testid="profile-card-user-tom"]', (tile) => (tile as HTMLElement).click());
    await page.waitForSelector('[data-page="profile"]');
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
    await page.goBack();
    await page.getByRole("heading", { level: 1, name: "Familie Beispiel" }).waitFor();
    await page.waitForFunction(() => window.scrollY === 400);
    expect(errors).toEqual([]);
    await page.close();
  });

  it.each([
    { width: 1280, height: 800 },
    { width: 1920, height: 1080 },
  ])(
    "a relative configuration under /f/abc/ keeps its base path and talks to the page's origin at %j",
    async (size) => {
      const { page, requests, errors } = await openPage(session.context);
      await page.setViewportSize(size);
      await page.route("**/runtime-config/abc", (route) =>
        route.fulfill({
          contentType: "application/json",
          body: JSON.stringify({ coreHttpUrl: "/api/v1", coreWsUrl: "/ws", basePath: "/f/abc" }),
        }),
      );
      await page.goto(`${session.ready.httpUrl}/f/abc/parents`);
      await page.getByRole("heading", { name: "Elternmodus" }).waitFor();
      // Still the route under the base path, not the family home of a fallen-through route.
      expect(new URL(page.url()).pathname).toBe("/f/abc/parents");
      await expect.poll(() => routeReports(requests)).toContain("/parents");
      expect(requests.some((r) => r.url().includes(":4317/"))).toBe(false);
      await page.getByTestId("parent-back-button").click();
      await page.getByRole("heading", { level: 1, name: "Familie Beispiel" }).waitFor();
      expect(new URL(page.url()).pathname).toMatch(/^\/f\/abc\/?$/);
      await page.getByText("Aufgaben werden geladen.").waitFor({ state: "detached" });
      await session.shoot(page, `relative-config-${size.width}x${size.height}`);
      expect(errors).toEqual([]);
      await page.close();
    },
  );

  it("inside the kiosk shell the configuration comes from the bridge, not from the page path", async () => {
    const context = session.context;
    const { page, requests } = await openPage(context);
    await page.addInitScript(
      (config) => {
        const calls: unknown[] = [];
        (window as unknown as { __shellCalls: unknown[] }).__shellCalls = calls;
        (window as unknown as { __PELLORA__: unknown }).__PELLORA__ = {
          invoke: (name: string, args: unknown) => {
            calls.push([name, args]);
            return name === "get_runtime_config"
              ? Promise.resolve(config)
              : Promise.reject(new Error("unknown command"));
          },
        };
      },
      { coreHttpUrl: `${session.ready.httpUrl}/api/v1`, coreWsUrl: `${session.ready.wsUrl}/ws` },
    );
    await page.goto(`${session.ready.httpUrl}/f/demo/`);
    await page.waitForURL(`${session.ready.httpUrl}/`);
    await page.waitForSelector('[data-testid="page-family-home"]');
    expect(await shownPage(page)).toBe("family-home");
    expect(await page.evaluate(() => (window as unknown as { __shellCalls: unknown[] }).__shellCalls)).toEqual([
      ["get_runtime_config", {}],
    ]);
    expect(requests.some((r) => r.url().includes("/runtime-config/"))).toBe(false);
    await expect.poll(() => routeReports(requests)).toContain("/");
    await page.close();
  });

  it("the core answers the kiosk origin's preflight", async () => {
    const res = await fetch(`${session.ready.httpUrl}/api/v1/kiosk/route`, {
      method: "OPTIONS",
      headers: { origin: "pellora://localhost", "access-control-request-method": "PUT" },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get("access-control-allow-origin")).toBe("pellora://localhost");
  });
});
