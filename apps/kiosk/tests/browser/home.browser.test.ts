// The family home page in Chromium at 1280x800 against the stand-in: the first-run set-up on an
// empty core, the home with its tiles and board, a recognized person, and a core that answers
// with errors or goes away and comes back. Screenshots under build/screenshots/home.

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { control, type CoreReady, startCore, takeConsoleErrors, VISION_SECRET } from "./harness.mjs";
import { standinSession } from "./session";
import { connectSidecar, faceVector } from "./visionSidecar";

type Core = Awaited<ReturnType<typeof startCore>>;

const session = standinSession({ core: false, shots: "home" });

const shoot = (page: Page, name: string) => session.shoot(page, name);

async function open(ready: CoreReady) {
  const page = await session.open(`${ready.httpUrl}/f/demo/`);
  return page;
}

/** Takes the console errors the test expected; each must match one of `patterns`, and there must be some. */
function expectOnlyErrors(...patterns: RegExp[]) {
  const errors = takeConsoleErrors();
  expect(errors.length).toBeGreaterThan(0);
  for (const line of errors)
    expect(
      patterns.some((p) => p.test(line)),
      line,
    ).toBe(true);
}

/**
 * Plays the vision sidecar on the stand-in's /ws/vision: enrols the person's face (three poses),
 * then reports that face as seen by the camera.
 */
async function cameraRecognizes(ready: CoreReady, userId: string) {
  const sidecar = await connectSidecar(ready.wsUrl);
  const inbox: { type?: string }[] = [];
  sidecar.ws.on("message", (data) => inbox.push(JSON.parse(String(data)) as { type?: string }));
  try {
    const enrolled = await fetch(`${ready.httpUrl}/__standin/vision/enroll`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${VISION_SECRET}` },
      body: JSON.stringify({ userId }),
    });
    const { sessionId } = (await enrolled.json()) as { sessionId: string };
    for (const [pose, embedding] of [
      ["FRONTAL", faceVector(1, 0, 0)],
      ["LEFT", faceVector(0.9, 0.1, 0)],
      ["RIGHT", faceVector(0.9, -0.1, 0)],
    ] as const) {
      const sample = { sessionId, embedding, modelVersion: "insightface-buffalo_m-v1", qualityScore: 0.95, pose };
      sidecar.send("vision.enrollment.sample.accepted", sample);
    }
    await expect.poll(() => inbox.some((m) => m.type === "vision.face.templates.set")).toBe(true);
    sidecar.send("vision.face.identified", { candidates: [{ faceIdentityId: `face_${userId}`, confidence: 0.97 }] });
  } finally {
    sidecar.close();
  }
}

const statusText = (page: Page) => page.getByTestId("system-status-button").getAttribute("title");

describe("first-run set-up on an empty core", () => {
  let core: Core;
  beforeAll(async () => {
    core = await startCore({ PELLORA_STANDIN_SEED: "empty" });
  });
  afterAll(() => core?.stop());

  it("asks for the family, refuses a bad PIN and a blank name, then shows the new family's home", async () => {
    const page = await open(core.ready);
    await page.getByRole("heading", { name: "Pellora einrichten" }).waitFor();
    expect(await page.getByTestId("setup-family-name-input").inputValue()).toBe("Familie");
    expect(await page.getByTestId("setup-parent-name-input").inputValue()).toBe("Mama");
    await page.getByText("Core verbunden").waitFor();
    const save = page.getByTestId("setup-save-button");
    const pin = page.getByTestId("setup-parent-pin-input");
    expect(await pin.getAttribute("type")).toBe("password");
    // Which texts are PINs is the shared rule's unit table; here one refused text and one PIN.
    await pin.fill("12a4");
    expect(await pin.inputValue()).toBe("12a4");
    expect(await save.isEnabled()).toBe(false);
    expect(await page.getByTestId("setup-pin-error").textContent()).toBe("PIN muss 4 bis 8 Ziffern haben.");
    await pin.fill("1234");
    expect(await save.isEnabled()).toBe(true);
    expect(await page.getByTestId("setup-pin-error").isVisible()).toBe(false);
    await page.getByTestId("setup-family-name-input").fill("   ");
    await save.click();
    await page.getByText("Bitte gib einen Familiennamen mit 1 bis 120 Zeichen an.").waitFor();
    expect(await pin.inputValue()).toBe("1234");
    await shoot(page, "setup-refused");
    expectOnlyErrors(/status of 400 /);

    await page.getByTestId("setup-family-name-input").fill("Familie Sonne");
    await page.getByTestId("setup-parent-name-input").fill("Papa");
    await save.click();
    await page.getByTestId("profile-card-user-1").waitFor();
    expect(await page.getByTestId("profile-card-user-1").getAttribute("aria-label")).toBe("Papa");
    await page.getByText("Heute sind keine offenen Familienaufgaben sichtbar.").waitFor();
    await shoot(page, "setup-done");
    await page.close();
  });
});

describe("home of the demo family", () => {
  let core: Core;
  beforeAll(async () => {
    core = await startCore();
  });
  afterAll(() => core?.stop());

  it("shows the clock, the tiles in name order, the board with today's tasks and the family tasks", async () => {
    const page = await open(core.ready);
    await page.getByTestId("tasks-progress").first().waitFor();
    const tiles = await page.$$eval('[data-testid^="profile-card-"]', (nodes) =>
      nodes.map((n) => n.getAttribute("aria-label")),
    );
    expect(tiles).toEqual(["Anna", "Ben", "Mia", "Tom"]);
    expect(await page.getByTestId("home-clock").textContent()).toMatch(/^\d\d:\d\d/);
    expect(await statusText(page)).toBe("Core verbunden");
    expect(await page.getByTestId("home-today-family-tasks").textContent()).toBe("2");
    await page.getByText("Spülmaschine ausräumen").first().waitFor();
    // Events in the calendar view keep the height of their time span, as in the calendar page.
    const small = await page.$$eval('main button, main a, [data-testid="home-action-toolbar"] button', (nodes) =>
      nodes
        .filter((n) => !n.closest('[data-testid="calendar-view-widget"]'))
        .map((n) => ({ name: n.getAttribute("aria-label") ?? n.textContent, r: n.getBoundingClientRect() }))
        .filter(({ r }) => r.width > 0 && (r.height < 44 || r.width < 44))
        .map(({ name }) => name),
    );
    expect(small).toEqual([]);
    await shoot(page, "home");
    await page.getByTestId("system-status-button").click();
    await page.getByRole("region", { name: "Systemzustand" }).waitFor();
    expect(await page.getByTestId("system-status-row-core").textContent()).toContain("READY");
    await shoot(page, "status-panel");
    await page.getByRole("button", { name: "Status schliessen" }).click();
    await page.close();
  });

  it("rings the tile of a person the camera recognized for eight seconds", async () => {
    const page = await open(core.ready);
    const mia = page.getByTestId("profile-card-user-mia");
    await mia.waitFor();
    await expect.poll(() => control(core.ready, "ui-socket-count").then((r) => (r as { open: number }).open)).toBe(1);
    await cameraRecognizes(core.ready, "user-mia");
    await expect.poll(() => mia.getAttribute("aria-label")).toBe("Mia Gesicht erkannt");
    const since = Date.now();
    await shoot(page, "recognized");
    await expect.poll(() => mia.getAttribute("aria-label"), { timeout: 12_000 }).toBe("Mia");
    expect(Date.now() - since).toBeGreaterThan(6_000);
    await page.close();
  });

  it("signs a parent in: badge with name, admin button and sign-out", async () => {
    const page = await open(core.ready);
    await page.getByTestId("login-button").click();
    await page.getByTestId("auth-account-tile-user-ben").click();
    for (const digit of "5678") await page.getByTestId(`parent-pin-key-${digit}`).click();
    await page.getByTestId("parent-unlock-button").click();
    await page.getByTestId("account-login-badge").waitFor();
    expect(await page.getByTestId("account-login-badge").textContent()).toContain("Ben angemeldet");
    await page.getByRole("button", { name: "Adminbereich öffnen" }).waitFor();
    await shoot(page, "parent-signed-in");
    await page.getByRole("button", { name: "Abmelden" }).click();
    await page.getByTestId("login-button").waitFor();
    await page.close();
  });

  it("a child takes a family task and ticks it off; a parent confirms it with stars, which the tile shows", async () => {
    const page = await open(core.ready);
    await page.getByTestId("claimable-task-claim-task-6").waitFor();
    expect(await page.getByTestId("profile-card-user-mia").textContent()).toContain("12");
    const signIn = async (userId: string, pin: string) => {
      await page.getByTestId("login-button").click();
      await page.getByTestId(`auth-account-tile-${userId}`).click();
      for (const digit of pin) await page.getByTestId(`parent-pin-key-${digit}`).click();
      await page.getByTestId("parent-unlock-button").click();
      await page.getByTestId("account-login-badge").waitFor();
    };

    await signIn("user-mia", "");
    await page.getByTestId("claimable-task-claim-task-6").click();
    await page.getByTestId("task-action-task-6").click();
    await expect.poll(() => page.getByTestId("task-status-task-6").textContent()).toBe("Wartet auf Bestätigung");
    await expect.poll(() => page.getByTestId("home-today-family-tasks").textContent()).toBe("1");
    await shoot(page, "child-completed");
    await page.getByRole("button", { name: "Abmelden" }).click();

    await signIn("user-anna", "1234");
    await page.getByTestId("task-verify-inline-task-6").click();
    const stars = page.getByTestId("task-stars-cycle-button");
    await stars.click();
    await stars.click();
    await page.getByTestId("confirm-task").click();
    await expect.poll(() => page.getByTestId("profile-card-user-mia").textContent()).toContain("14");
    await shoot(page, "parent-verified");
    await page.getByRole("button", { name: "Abmelden" }).click();
    await page.close();
  });

  it("shows the core's errors and recovers when the core answers again", async () => {
    await control(core.ready, "faults", [{ pathPrefix: "/dashboard/family", status: 500 }]);
    const page = await open(core.ready);
    await page.getByText("Family Home konnte nicht geladen werden.").waitFor();
    expect(await page.$$('[data-testid^="profile-card-"]')).toHaveLength(4);
    await shoot(page, "dashboard-error");
    await control(core.ready, "faults", []);
    await page.getByRole("button", { name: "Erneut versuchen" }).click();
    await page.getByTestId("tasks-progress").first().waitFor();

    await control(core.ready, "faults", [{ pathPrefix: "", status: 503 }]);
    await page.reload();
    await page.getByText("Pellora konnte nicht gestartet werden.").waitFor();
    await page.getByText(/^Grund: Testfehler\. API: http/).waitFor();
    await shoot(page, "startup-error");
    // Without a tap: the health answers again and the start-up is tried anew.
    await control(core.ready, "faults", []);
    await page.getByTestId("tasks-progress").first().waitFor({ timeout: 10_000 });
    expect(await statusText(page)).toBe("Core verbunden");
    await page.close();
    expectOnlyErrors(/status of 50[03] /);
  });
});

describe("a core that goes away", () => {
  it("shows it as unreachable and comes back by itself", async () => {
    let core = await startCore();
    const port = String(core.ready.port);
    try {
      const page = await open(core.ready);
      await page.getByTestId("tasks-progress").first().waitFor();
      await core.stop();
      await expect.poll(() => statusText(page), { timeout: 10_000 }).toBe("Core nicht erreichbar");
      await shoot(page, "core-gone");
      core = await startCore({ PELLORA_PORT: port, PELLORA_PORT_MODE: "fixed" });
      await expect.poll(() => statusText(page), { timeout: 15_000 }).toBe("Core verbunden");
      await page.getByTestId("tasks-progress").first().waitFor();
      await page.close();
      expectOnlyErrors(/ERR_CONNECTION_REFUSED/);
    } finally {
      await core.stop();
    }
  });
});
