// Routines, the parents' confirmations and a person's own page in Chromium against the stand-in
// core on a 1280x800 screen: a child ticks off a routine, a parent confirms it, a person changes
// their look and PIN, and the page returns to the family home when nobody touches it.

import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";

import { standinSession } from "./session";

const session = standinSession({ shots: "profile" });

// A busy machine may take a while for a call and the refetch after it.
const POLL = { timeout: 10_000 };
const shoot = (page: Page, name: string) => session.shoot(page, name, { fullPage: true });
const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);

async function open(path: string, setUp?: (page: Page) => Promise<void>) {
  const page = await session.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  if (setUp) await setUp(page);
  await page.goto(`${session.ready.httpUrl}/f/demo${path}`);
  return page;
}

async function signInOnDialog(page: Page, userId: string, pin: string) {
  await byTestId(page, `auth-account-tile-${userId}`).click();
  for (const digit of pin) await byTestId(page, `parent-pin-key-${digit}`).click();
  await byTestId(page, "parent-unlock-button").click();
}

async function api<T>(path: string, init?: { method: string; token?: string; body?: unknown }): Promise<T> {
  const res = await fetch(`${session.ready.httpUrl}/api/v1${path}`, {
    method: init?.method ?? "GET",
    headers: { "content-type": "application/json", ...(init?.token ? { "x-session-token": init.token } : {}) },
    body: init?.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return ((await res.json()) as { data: T }).data;
}

/** Moves the kiosk to `path` the way its own links do, so that the session in memory stays. */
async function goTo(page: Page, path: string) {
  await page.evaluate((to) => {
    window.history.pushState(null, "", to);
    window.dispatchEvent(new PopStateEvent("popstate"));
  }, `/f/demo${path}`);
  if (path.startsWith("/profile/")) await byTestId(page, "profile-heading").waitFor();
}

type Routine = { id: string; titleSnapshot: string; status: string; steps: { id: string; required: boolean }[] };

describe("routines and their confirmation", () => {
  it("a child ticks off the last step, the card says Abgeschlossen, and a parent accepts it", async () => {
    const [morning] = await api<Routine[]>("/routines?assigneeId=user-tom");
    expect(morning!.titleSnapshot).toBe("Morgenroutine");
    const required = morning!.steps.filter((s) => s.required);

    const page = await open("/");
    const card = byTestId(page, `routine-card-${morning!.id}`);
    await card.waitFor();
    await shoot(page, "home-routines");

    // The first tap asks who is there; Tom signs in with his PIN and the step is taken.
    await byTestId(page, `routine-step-${morning!.id}-${required[0]!.id}`).click();
    await signInOnDialog(page, "user-tom", "2468");
    const row = (stepId: string) => byTestId(page, `routine-step-row-${morning!.id}-${stepId}`);
    await expect.poll(() => row(required[0]!.id).getAttribute("data-state"), POLL).toBe("completed");
    for (const step of required.slice(1, -1)) {
      await byTestId(page, `routine-step-${morning!.id}-${step.id}`).click();
      await expect.poll(() => row(step.id).getAttribute("data-state"), POLL).toBe("completed");
    }
    await byTestId(page, `routine-step-${morning!.id}-${required.at(-1)!.id}`).click();
    await card.getByText("Abgeschlossen").waitFor();
    await card.scrollIntoViewIfNeeded();
    await shoot(page, "routine-finished");
    // After its moment on show the board refreshes and the card waits for a parent.
    await expect
      .poll(() => byTestId(page, `routine-status-${morning!.id}`).getAttribute("data-state"), POLL)
      .toBe("waiting-verification");
    await expect.poll(() => card.getByText("Abgeschlossen").count(), POLL).toBe(0);
    await page.getByRole("button", { name: "Abmelden" }).click();
    await page.close();

    // Anna's own page: the confirmations are greyed until she signs in.
    const anna = await open("/profile/user-anna");
    const item = byTestId(anna, `parent-verification-routine-${morning!.id}`);
    await item.waitFor();
    await byTestId(anna, "parent-verifications-auth-required").waitFor();
    await shoot(anna, "verifications-signed-out");
    await byTestId(anna, "parent-verifications-login-button").click();
    await signInOnDialog(anna, "user-anna", "1234");
    const accept = byTestId(anna, `verification-accept-routine-${morning!.id}`);
    await accept.waitFor();
    await shoot(anna, "verifications-parent");
    await accept.click();
    await item.waitFor({ state: "detached" });
    await shoot(anna, "verifications-accepted");
    const [after] = await api<Routine[]>("/routines?assigneeId=user-tom");
    expect(after!.status).toBe("VERIFIED");
    await anna.close();
  });
});

describe("a person's own page", () => {
  let annaToken: string;
  beforeAll(async () => {
    annaToken = (
      await api<{ sessionToken: string }>("/auth/session/pin", {
        method: "POST",
        body: { userId: "user-anna", pin: "1234" },
      })
    ).sessionToken;
  });

  // A long walk through three editors and two idle periods: it gets more time than the others.
  it("Tom changes his avatar, colours and PIN, and the idle return goes home also with unsaved changes open", async () => {
    const page = await open("/", (p) => p.clock.install());
    await page.getByRole("button", { name: "Anmelden" }).click();
    await signInOnDialog(page, "user-tom", "2468");
    await page.getByRole("button", { name: "Abmelden" }).waitFor();
    // The kiosk's own navigation, so that the session in memory stays.
    await goTo(page, "/profile/user-tom");
    expect(await byTestId(page, "profile-heading").textContent()).toMatch(/, Tom$/);
    await shoot(page, "profile-tom");

    await byTestId(page, "profile-presentation-button").click();
    await page.getByRole("button", { name: "Avatar", exact: true }).click();
    await page.getByRole("button", { name: "Haare und Kopfbedeckung Hat" }).click();
    await page.getByRole("button", { name: "Kleidungsfarbe PastelGreen" }).click();
    await shoot(page, "editor-avatar");
    await page.getByRole("button", { name: "Dashboard Design" }).click();
    // The section opens with an animation: tap until the swatch reads as chosen.
    const accent = page.getByRole("button", { name: "Akzentfarbe #7c3aed" });
    await expect
      .poll(async () => {
        await accent.click();
        return accent.getAttribute("aria-pressed");
      }, POLL)
      .toBe("true");
    await page.getByLabel("Hintergrundfarbe", { exact: true }).fill("#1e293b");
    await shoot(page, "editor-design");
    await byTestId(page, "profile-presentation-save-button").click();
    await byTestId(page, "profile-editor").waitFor({ state: "detached" });
    await expect
      .poll(() => byTestId(page, "page-profile").evaluate((n) => getComputedStyle(n).backgroundColor), POLL)
      .toBe("rgb(30, 41, 59)");
    await shoot(page, "profile-saved-dark");

    const users = await api<{ id: string; avatar: string; color: string }[]>("/profiles");
    const tom = users.find((u) => u.id === "user-tom")!;
    expect(tom.avatar).toMatch(/^[0-9a-zA-Z]{15}$/);
    expect(tom.color).toBe("#7c3aed");

    await byTestId(page, "profile-presentation-button").click();
    await page.getByRole("button", { name: "Zugangsdaten" }).click();
    const save = byTestId(page, "profile-pin-save-button");
    await byTestId(page, "profile-pin-input").fill("975");
    expect(await save.isDisabled()).toBe(true);
    await byTestId(page, "profile-pin-input").fill("97531");
    await save.click();
    await page.getByText("PIN wurde geändert.").waitFor();
    expect(await byTestId(page, "profile-pin-input").inputValue()).toBe("");
    await shoot(page, "pin-changed");
    const login = await api<{ authenticated: boolean }>("/auth/session/pin", {
      method: "POST",
      body: { userId: "user-tom", pin: "97531" },
    });
    expect(login.authenticated).toBe(true);

    // Back home: the family's board and tiles read the new look.
    await byTestId(page, "parent-back-button").click();
    await byTestId(page, "page-family-home").waitFor();
    await shoot(page, "home-after");

    // Left alone with an unsaved change, the page returns home after the idle time, asking nothing.
    await goTo(page, "/profile/user-tom");
    await byTestId(page, "profile-presentation-button").click();
    await page.getByRole("button", { name: "Dashboard Design" }).click();
    await page.getByRole("button", { name: "Hell" }).click();
    await shoot(page, "editor-unsaved");
    await page.clock.fastForward(61_000);
    await byTestId(page, "page-family-home").waitFor();
    expect(await page.getByRole("dialog").count()).toBe(0);
    const [saved] = (await api<{ id: string; theme: string }[]>("/users", { method: "GET", token: annaToken })).filter(
      (u) => u.id === "user-tom",
    );
    expect(saved!.theme).toBe("SYSTEM");
    await page.close();
  }, 180_000);

  it("returns to the family home after the idle time; a tap before restarts the period", async () => {
    const page = await open("/profile/user-mia", (p) => p.clock.install());
    await byTestId(page, "profile-heading").waitFor();
    await page.clock.fastForward(50_000);
    await page.mouse.click(640, 700);
    await page.clock.fastForward(50_000);
    expect(new URL(page.url()).pathname).toBe("/f/demo/profile/user-mia");
    await page.clock.fastForward(11_000);
    await byTestId(page, "page-family-home").waitFor();
    expect(new URL(page.url()).pathname).toMatch(/^\/f\/demo\/?$/);
    await page.close();
  });
});
