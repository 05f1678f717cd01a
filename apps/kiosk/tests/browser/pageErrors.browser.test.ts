// A core that goes away while the kiosk is open: every request fails and the code of a page not
// yet loaded cannot arrive. A tap then shows our own German error card, never the router's
// developer page; "Erneut versuchen" loads the part once the core is back, and the family home
// stays reachable.
import { join } from "node:path";

import type { Page, Route } from "playwright-core";
import { describe, expect, it } from "vitest";

import { takeConsoleErrors } from "./harness.mjs";
import { signInAtGuard } from "./kioskSignIn";
import { standinSession } from "./session";

const session = standinSession({ shots: "page-errors" });
const { shots } = session;

/** Makes every request to the core fail as if it had gone away; the answer undoes it. */
async function coreAway(page: Page): Promise<() => Promise<void>> {
  const pattern = `${session.ready.httpUrl}/**`;
  await page.route(pattern, (route) => route.abort("connectionrefused"));
  return () => page.unroute(pattern);
}

/** The console lines the failed requests leave behind, and nothing else. */
function expectOnlyFailedLoads() {
  const unexpected = takeConsoleErrors().filter(
    (line) =>
      !/Failed to load resource|ERR_CONNECTION_REFUSED|Failed to fetch|dynamically imported module|Unable to preload CSS/.test(
        line,
      ),
  );
  expect(unexpected).toEqual([]);
}

describe("a core that goes away", () => {
  it.each([
    [1920, 1080],
    [1280, 800],
  ])(
    "at %ix%i a tap shows the German error card, the retry loads the part, home stays reachable",
    async (width, height) => {
      const page = await session.context.newPage();
      await page.setViewportSize({ width, height });
      await page.goto(`${session.ready.httpUrl}/f/demo/`);
      const tile = page.locator('[data-testid="profile-card-user-mia"]');
      await tile.waitFor();

      const back = await coreAway(page);
      await tile.click();
      const card = page.getByTestId("page-error");
      await card.waitFor();
      await expect.poll(() => card.textContent()).toContain("Dieser Teil konnte nicht geladen werden.");
      expect(await card.textContent()).toContain("Der Core ist nicht erreichbar.");
      const body = (await page.textContent("body")) ?? "";
      expect(body).not.toMatch(/Unexpected Application Error|dynamically imported module|Failed to fetch/);
      await page.screenshot({ path: join(shots, `error-card-${width}x${height}.png`), fullPage: true });

      // A second tap on the retry while the core is still away keeps the card.
      await page.getByRole("button", { name: "Erneut versuchen" }).click();
      await card.waitFor();

      await back();
      await page.getByRole("button", { name: "Erneut versuchen" }).click();
      await page.getByTestId("profile-heading").waitFor();
      await expect.poll(() => page.getByTestId("profile-heading").textContent()).toContain("Mia");

      // Gone again: the next page part fails, and the way home leads to the family home.
      const backAgain = await coreAway(page);
      await page.evaluate(() => {
        window.history.pushState(null, "", "/f/demo/calendar");
        window.dispatchEvent(new PopStateEvent("popstate"));
      });
      await card.waitFor();
      await backAgain();
      await page.getByRole("link", { name: "Zur Familienstartseite" }).click();
      await page.locator('[data-testid="page-family-home"]').waitFor();
      await page.getByRole("heading", { level: 1, name: "Familie Beispiel" }).waitFor();
      await page.close();
      expectOnlyFailedLoads();
    },
  );
});

describe("a list the core cannot give", () => {
  it.each([
    [
      "an error page without the core's message",
      (route: Route) =>
        route.fulfill({ status: 502, contentType: "text/html", body: "<html><body>Bad Gateway</body></html>" }),
      "Stundenpläne konnten nicht geladen werden.",
    ],
    ["no answer", (route: Route) => route.abort("connectionrefused"), "Der Core ist nicht erreichbar."],
  ] as const)(
    "after %s shows a German line, never a bare status code or the browser's English",
    async (name, answer, text) => {
      for (const [width, height] of [
        [1920, 1080],
        [1280, 800],
      ] as const) {
        const page = await session.context.newPage();
        await page.setViewportSize({ width, height });
        await page.route(`${session.ready.httpUrl}/api/v1/timetables**`, answer);
        const address = `${session.ready.httpUrl}/f/demo/parent/timetables`;
        await page.goto(address);
        await signInAtGuard(page, address);
        await page.getByTestId("timetable-list-page").getByRole("alert").filter({ hasText: text }).waitFor();
        expect(await page.textContent("body")).not.toMatch(/PELLORA_API_|Bad Gateway|Failed to fetch|TypeError/);
        const shot = `list-${name.split(" ").slice(0, 2).join("-")}-${width}x${height}.png`;
        await page.screenshot({ path: join(shots, shot), fullPage: true });
        await page.close();
      }
      expectOnlyFailedLoads();
    },
  );
});
