// Sign-in, the parent area and the live events in Chromium against the stand-in session.core.
import type { BrowserContext, CDPSession, Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";

import { control, screenshot, startBrowser, takeConsoleErrors } from "./harness.mjs";
import { standinSession } from "./session";
import { connectSidecar } from "./visionSidecar";

/** The console errors of a test that provoked an error answer: each must be that answer. */
function expectOnlyRefusals(status: number) {
  const errors = takeConsoleErrors();
  expect(errors.length).toBeGreaterThan(0);
  for (const line of errors) expect(line).toMatch(new RegExp(`status of ${status} `));
}

/** The app's address on "localhost", where passkeys work (an IP address is no relying party). */
let app: string;

const session = standinSession();

beforeAll(async () => {
  app = `http://localhost:${session.ready.port}/f/demo`;
});

async function open(context: BrowserContext, path: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${app}${path}`);
  return page;
}

const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);

async function typePin(page: Page, pin: string) {
  for (const digit of pin) await byTestId(page, `parent-pin-key-${digit}`).click();
}

async function signInWithPin(page: Page, userId: string, pin: string) {
  await byTestId(page, `auth-account-tile-${userId}`).click();
  await typePin(page, pin);
  await byTestId(page, "parent-unlock-button").click();
}

describe("sign-in and the parent area", () => {
  it("a parent signs in with the PIN on the keypad and the parent area opens", async () => {
    const page = await open(session.context, "/parents");
    await byTestId(page, "auth-account-tile-user-anna").waitFor();
    await screenshot(page, "parents-sign-in");
    await typePin(page, "1234");
    expect(await byTestId(page, "parent-pin-mask").textContent()).toBe("****");
    await byTestId(page, "parent-unlock-button").click();
    await byTestId(page, "admin-tile-tasks").waitFor();
    expect(await page.locator('[data-testid^="admin-tile-"]').count()).toBe(10);
    expect(await byTestId(page, "account-badge-scope").textContent()).toBe("Elternteil");
    await byTestId(page, "account-admin-button").waitFor();
    await screenshot(page, "parents-start");
    // The PIN went in the request body only.
    expect(page.url()).not.toContain("1234");
    await page.getByRole("link", { name: "Aktivitäten" }).click();
    await page.waitForURL(`${app}/parents/audit`);
    await page.getByRole("heading", { name: "Aktivitäten" }).waitFor();
    await page.close();
  });

  it("a wrong PIN says so and empties the keypad", async () => {
    const page = await open(session.context, "/parents");
    await signInWithPin(page, "user-ben", "0000");
    expect(await byTestId(page, "parent-pin-error").textContent()).toBe("PIN falsch.");
    expect(await byTestId(page, "parent-pin-mask").textContent()).toBe("");
    await screenshot(page, "parents-wrong-pin");
    await page.close();
  });

  it.each([
    { width: 1280, height: 800 },
    { width: 1920, height: 1080 },
  ])("Anmelden on Tom's page proposes Tom, who enters his own PIN (%j)", async (size) => {
    const page = await open(session.context, "/profile/user-tom");
    await page.setViewportSize(size);
    await byTestId(page, "profile-heading").waitFor();
    await byTestId(page, "login-button").click();
    const tom = byTestId(page, "auth-account-tile-user-tom");
    await expect.poll(() => tom.getAttribute("data-selected")).toBe("true");
    expect(await tom.getAttribute("data-dashboard-owner")).toBe("true");
    await typePin(page, "2468");
    // Tom has a PIN: no hint that he needs none, and his digits stay.
    expect(await page.getByText(/ist keine PIN nötig/).count()).toBe(0);
    expect(await byTestId(page, "parent-pin-mask").textContent()).toBe("****");
    await screenshot(page, `profile-sign-in-tom-${size.width}x${size.height}`);
    await byTestId(page, "parent-unlock-button").click();
    await byTestId(page, "parent-auth-modal").waitFor({ state: "detached" });
    // Docked or not, the badge names Tom.
    expect(await byTestId(page, "account-login-badge").textContent()).toContain("Tom");
    await page.close();
  });

  it("a wrong PIN on the family board's Schnappen is refused and the keypad is emptied", async () => {
    const page = await open(session.context, "/");
    await byTestId(page, "claimable-task-claim-task-6").click();
    // The family board has no person of its own: the first parent is proposed.
    await expect.poll(() => byTestId(page, "auth-account-tile-user-anna").getAttribute("data-selected")).toBe("true");
    await typePin(page, "2468");
    await byTestId(page, "parent-unlock-button").click();
    expect(await byTestId(page, "parent-pin-error").textContent()).toBe("PIN falsch.");
    expect(await byTestId(page, "parent-pin-mask").textContent()).toBe("");
    await screenshot(page, "family-claim-wrong-pin");
    await page.close();
  });

  it("after too many wrong PINs the core's own text says how long to wait", async () => {
    const page = await open(session.context, "/parents");
    await byTestId(page, "auth-account-tile-user-tom").waitFor();
    // The core starts to refuse after the fourth failure, for a wait that doubles with each
    // further one: wrong PINs until a try falls into a wait, however slow the machine.
    const line = byTestId(page, "parent-login-error");
    const answer = page.locator('[data-testid="parent-pin-error"], [data-testid="parent-login-error"]');
    for (let attempt = 0; attempt < 10 && !(await line.isVisible()); attempt++) {
      await signInWithPin(page, "user-tom", "1111");
      await answer.waitFor();
    }
    expect(await line.textContent()).toMatch(/^Zu viele falsche PINs\. Bitte in \d+ s erneut versuchen\.$/);
    await screenshot(page, "parents-too-many-pins");
    await page.close();
    expectOnlyRefusals(429);
  });

  it("a child's own session is refused the parent area", async () => {
    const page = await open(session.context, "/parents");
    await byTestId(page, "auth-account-tile-user-mia").click();
    await page.getByText("Für Mia ist keine PIN nötig – einfach anmelden.").waitFor();
    await byTestId(page, "parent-unlock-button").click();
    await byTestId(page, "parent-access-denied").waitFor();
    expect(await byTestId(page, "parent-access-denied-login-link").count()).toBe(0);
    expect(await byTestId(page, "account-badge-scope").textContent()).toBe("Profil");
    await screenshot(page, "parents-child-denied");
    await page.goto(`${app}/parents/tasks`);
    await byTestId(page, "parent-access-denied").waitFor();
    await page.close();
  });

  it("a guarded page without a session offers the parent sign-in and opens after it", async () => {
    const page = await open(session.context, "/parent/settings/logs?level=error");
    await byTestId(page, "parent-access-denied-login-link").click();
    await page.waitForURL(`${app}/parents?redirect=%2Fparent%2Fsettings%2Flogs%3Flevel%3Derror`);
    await signInWithPin(page, "user-anna", "1234");
    await page.waitForURL(`${app}/parent/settings/logs?level=error`);
    await page.getByRole("heading", { name: "Logs" }).waitFor();
    await page.close();
  });

  it("the login button opens the sign-in dialog; the close button closes it", async () => {
    const page = await open(session.context, "/calendar");
    await byTestId(page, "login-button").click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "Anmelden" }).waitFor();
    await screenshot(page, "sign-in-dialog");
    await byTestId(page, "parent-auth-cancel-button").click();
    await dialog.waitFor({ state: "detached" });
    await page.close();
  });

  it("a 401 of the core ends the session", async () => {
    const page = await open(session.context, "/parents");
    await control(session.ready, "faults", [{ pathPrefix: "/users", status: 401 }]);
    try {
      await signInWithPin(page, "user-anna", "1234");
      await byTestId(page, "admin-tile-tasks").waitFor();
      // The session bar's person list is refused (after its retries): the session ends.
      await byTestId(page, "parent-unlock-button").waitFor({ timeout: 15_000 });
      expect(await byTestId(page, "account-login-badge").count()).toBe(0);
      expectOnlyRefusals(401);
    } finally {
      await control(session.ready, "faults", []);
    }
    await page.close();
  });
});

describe("passkeys", () => {
  async function virtualAuthenticator(page: Page): Promise<CDPSession> {
    const cdp = await session.context.newCDPSession(page);
    await cdp.send("WebAuthn.enable");
    await cdp.send("WebAuthn.addVirtualAuthenticator", {
      options: {
        protocol: "ctap2",
        transport: "internal",
        hasResidentKey: true,
        hasUserVerification: true,
        isUserVerified: true,
        automaticPresenceSimulation: true,
      },
    });
    return cdp;
  }

  async function parentToken(): Promise<string> {
    const res = await fetch(`${session.ready.httpUrl}/api/v1/auth/session/pin`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ userId: "user-anna", pin: "1234" }),
    });
    return ((await res.json()) as { data: { sessionToken: string } }).data.sessionToken;
  }

  it("a parent registers a passkey and later signs in with it", async () => {
    const page = await open(session.context, "/parents");
    await virtualAuthenticator(page);
    await byTestId(page, "parent-passkey-other-button").waitFor();

    // Registration, as the person's access page does it: options from the core, the browser
    // creates the credential, the core verifies it.
    const registered = await page.evaluate(
      async ({ api, token }) => {
        const post = async (path: string, body: unknown) => {
          const res = await fetch(api + path, {
            method: "POST",
            headers: { "content-type": "application/json", "x-session-token": token },
            body: JSON.stringify(body),
          });
          return (await res.json()) as { data: { ceremonyId: string; options: unknown } };
        };
        const begin = await post("/auth/passkeys/registration/options", { userId: "user-anna" });
        const pkc = PublicKeyCredential as unknown as {
          parseCreationOptionsFromJSON(o: unknown): PublicKeyCredentialCreationOptions;
        };
        const credential = (await navigator.credentials.create({
          publicKey: pkc.parseCreationOptionsFromJSON(begin.data.options),
        })) as PublicKeyCredential & { toJSON(): unknown };
        return post("/auth/passkeys/registration/verify", {
          ceremonyId: begin.data.ceremonyId,
          response: credential.toJSON(),
          label: "Testschlüssel",
        });
      },
      { api: `http://localhost:${session.ready.port}/api/v1`, token: await parentToken() },
    );
    expect(registered.data).toMatchObject({ verified: true, userId: "user-anna" });

    await byTestId(page, "parent-passkey-other-button").click();
    await page.locator('[data-testid="parent-passkey-status"][data-state="success"]').waitFor();
    expect(await byTestId(page, "parent-passkey-status").textContent()).toBe("Passkey bestätigt.");
    await screenshot(page, "passkey-confirmed");
    await byTestId(page, "admin-tile-tasks").waitFor();
    expect(await byTestId(page, "account-badge-scope").textContent()).toBe("Elternteil");
    await page.close();
  });

  it("a passkey nobody registered is refused with the core's message", async () => {
    const context = (await startBrowser()).context;
    try {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send("WebAuthn.enable");
      const { authenticatorId } = (await cdp.send("WebAuthn.addVirtualAuthenticator", {
        options: {
          protocol: "ctap2",
          transport: "internal",
          hasResidentKey: true,
          hasUserVerification: true,
          isUserVerified: true,
          automaticPresenceSimulation: true,
        },
      })) as { authenticatorId: string };
      // A credential for this site that the core has never seen.
      await page.goto(`${app}/parents`);
      await page.evaluate(async () => {
        await navigator.credentials.create({
          publicKey: {
            rp: { id: "localhost", name: "Fremd" },
            user: { id: new Uint8Array([1, 2, 3]), name: "x", displayName: "x" },
            challenge: new Uint8Array(32),
            pubKeyCredParams: [{ type: "public-key", alg: -7 }],
            authenticatorSelection: { residentKey: "required" },
          },
        });
      });
      expect(authenticatorId).toBeTruthy();
      await byTestId(page, "parent-passkey-other-button").click();
      await page.locator('[data-testid="parent-passkey-status"][data-state="error"]').waitFor();
      expect(await byTestId(page, "parent-passkey-status").textContent()).toBe(
        "Der Passkey konnte nicht bestätigt werden.",
      );
      await screenshot(page, "passkey-refused");
      expectOnlyRefusals(400);
    } finally {
      await context.close();
    }
  });
});

describe("live events", () => {
  const gesture = (name: string) => ({ gestures: [{ gesture: name, confidence: 0.93, source: "CANNED" }] });

  it("ILOVEYOU from the camera rains hearts; a second one within 3 s adds none", async () => {
    const page = await open(session.context, "/");
    await page.getByTestId("page-family-home").waitFor();
    // The page's socket is open once a pushed event arrives.
    await expect
      .poll(async () => {
        await control(session.ready, "ui-event", { name: "system.ping" });
        return page.evaluate(() => document.readyState);
      })
      .toBe("complete");
    const vision = await connectSidecar(session.ready.wsUrl);
    try {
      vision.send("vision.gesture.detected", gesture("ILOVEYOU"));
      await byTestId(page, "heart-rain-overlay").waitFor();
      await expect.poll(() => byTestId(page, "heart-rain-heart").count()).toBe(22);
      // The second one well within the 3 s (a screenshot first could take longer on a busy machine).
      vision.send("vision.gesture.detected", gesture("ILOVEYOU"));
      await page.waitForTimeout(500);
      expect(await byTestId(page, "heart-rain-heart").count()).toBe(22);
      await screenshot(page, "heart-rain");
      await byTestId(page, "heart-rain-overlay").waitFor({ state: "detached", timeout: 6000 });
    } finally {
      vision.close();
    }
    await page.close();
  });
});
