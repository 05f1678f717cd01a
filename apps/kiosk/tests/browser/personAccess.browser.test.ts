// The identification page of the built app against the stand-in core, in Chromium on a 1280x800
// touch screen: a face enrolled through the core with a sidecar on the vision socket that answers
// the enrollment with samples, its threshold changed and the face removed; a parent's passkey
// registered with Chromium's virtual authenticator, renamed and revoked; a child's page without
// passkeys.

import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";

import { signInAtGuard } from "./kioskSignIn";
import { standinSession } from "./session";
import { connectSidecar, faceVector, type VisionSidecar } from "./visionSidecar";

/** On "localhost", where passkeys work. */
let app: string;

const session = standinSession({ shots: "access" });

beforeAll(async () => {
  app = `http://localhost:${session.ready.port}/f/demo`;
});

const shoot = (page: Page, name: string) => session.shoot(page, name, { animations: "disabled", fullPage: true });
const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);
const value = (page: Page, id: string) => byTestId(page, id).getAttribute("data-value");

async function open(path: string): Promise<Page> {
  const page = await session.open(`${app}${path}`);
  await signInAtGuard(page, `${app}${path}`);
  return page;
}

/** A stand-in for the vision sidecar: answers an enrollment start with one rejected and three accepted samples. */
async function fakeSidecar(): Promise<VisionSidecar> {
  const sidecar = await connectSidecar(session.ready.wsUrl);
  const { ws, send } = sidecar;
  send("vision.health", { status: "READY", mode: "MOTION_ONLY", cameraConnected: true });
  ws.on("message", (data) => {
    const command = JSON.parse(data.toString()) as { type: string; payload: Record<string, unknown> };
    if (command.type !== "vision.enrollment.start") return;
    const { sessionId, modelVersion } = command.payload;
    const steps: [string, Record<string, unknown>][] = [
      ["vision.enrollment.sample.rejected", { sessionId, reason: "face_too_dark", detectedFaces: 1 }],
      [
        "vision.enrollment.sample.accepted",
        { sessionId, modelVersion, pose: "FRONTAL", embedding: faceVector(1, 0, 0) },
      ],
      [
        "vision.enrollment.sample.accepted",
        { sessionId, modelVersion, pose: "LEFT", embedding: faceVector(0.9, 0.1, 0) },
      ],
      [
        "vision.enrollment.sample.accepted",
        { sessionId, modelVersion, pose: "RIGHT", embedding: faceVector(0.9, -0.1, 0) },
      ],
    ];
    steps.forEach(([type, payload], i) => setTimeout(() => send(type, payload), 1500 * (i + 1)));
  });
  return sidecar;
}

describe("identification page", () => {
  it("enrolls a child's face with the sidecar, changes its threshold and removes it; no passkeys", async () => {
    const sidecar = await fakeSidecar();
    const page = await open("/parent/profiles/user-mia/access");
    await expect.poll(() => byTestId(page, "profile-access-heading").textContent()).toBe("Mia");
    expect(await value(page, "face-status")).toBe("Nicht eingerichtet");
    expect(await byTestId(page, "passkeys-section").count()).toBe(0);

    await byTestId(page, "face-enroll-button").click();
    await byTestId(page, "face-enrollment-card").waitFor();
    await expect
      .poll(() => value(page, "face-enrollment-hint"), { timeout: 10_000 })
      .toBe("Bitte mehr Licht aufs Gesicht.");
    expect(await byTestId(page, "face-enrollment-confirm-button").isDisabled()).toBe(true);
    await shoot(page, "enrollment-running");
    await expect.poll(() => value(page, "face-enrollment-samples"), { timeout: 15_000 }).toBe("3 / 3");
    await page.getByText("Samples bereit. Bitte bestätigen.").waitFor();
    await shoot(page, "enrollment-ready");
    await byTestId(page, "face-enrollment-confirm-button").click();
    await expect.poll(() => value(page, "face-status")).toBe("Eingerichtet");
    expect(await byTestId(page, "face-enrollment-card").count()).toBe(0);
    expect(await byTestId(page, "face-enroll-button").textContent()).toBe("Gesicht neu einlernen");
    expect(await byTestId(page, "face-count").getAttribute("data-value")).toBe("1");

    const threshold = byTestId(page, "face-threshold-input");
    await threshold.fill("0.95");
    await page.getByRole("button", { name: "Speichern" }).click();
    expect(await threshold.evaluate((i: HTMLInputElement) => i.validity.valid)).toBe(false);
    await threshold.fill("0.6");
    await page.getByRole("button", { name: "Speichern" }).click();
    await page.locator('[data-value="0.6000"]').waitFor();
    await shoot(page, "face-enrolled");

    await byTestId(page, "face-remove-button").click();
    await expect.poll(() => value(page, "face-status")).toBe("Nicht eingerichtet");
    sidecar.close();
    await page.close();
  });

  it("registers a parent's passkey with a name, renames it and revokes it", async () => {
    const page = await open("/parent/profiles/user-anna/access");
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
    await byTestId(page, "passkeys-section").getByText("Keine Passkeys.").waitFor();
    await byTestId(page, "passkey-name-input").fill("  Küchentablet ");
    await byTestId(page, "profile-passkey-other-button").click();
    await expect.poll(() => byTestId(page, "profile-passkey-status").textContent()).toBe("Passkey gespeichert.");
    const row = page.locator('[data-testid^="passkey-row-"]');
    await row.getByRole("heading", { name: "Küchentablet" }).waitFor();
    expect(await byTestId(page, "passkey-name-input").inputValue()).toBe("");
    expect(await row.textContent()).toContain("Plattform");
    await shoot(page, "passkey-registered");

    await row.getByRole("button", { name: "Passkey umbenennen" }).click();
    await row.locator("input").fill("Flur");
    await row.getByRole("button", { name: "Speichern" }).click();
    await row.getByRole("heading", { name: "Flur" }).waitFor();
    expect(await byTestId(page, "profile-passkey-status").textContent()).toBe("Name gespeichert.");

    await row.getByRole("button", { name: "Passkey entfernen" }).click();
    await expect.poll(() => byTestId(page, "profile-passkey-status").textContent()).toBe("Passkey entfernt.");
    await byTestId(page, "passkeys-section").getByText("Keine Passkeys.").waitFor();
    await shoot(page, "passkey-revoked");
    await page.close();
  });
});
