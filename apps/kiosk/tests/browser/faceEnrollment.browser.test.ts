// Face enrollment with the real vision sidecar: a test build whose camera replays pictures of one
// person (and of nobody in between) runs against the stand-in session.core. A parent enrols Mia on her
// identification page, the sidecar's samples arrive, the parent confirms and the template is kept;
// the sidecar then identifies Mia and the family home page rings her tile.
import { type ChildProcess, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { kioskDir, screenshot, screenshotDir, VISION_SECRET } from "./harness.mjs";
import { signInAtGuard } from "./kioskSignIn";
import { standinSession } from "./session";

const repoDir = resolve(kioskDir, "..", "..");
const sidecarProgram = join(repoDir, "build", "services", "vision", "vessa_vision_replay_camera");
const replayFolder = join(repoDir, "services", "vision", "tests", "fixtures", "replay-face-a");

let sidecar: ChildProcess | null = null;
let sidecarOutput = "";
let workDir: string;

const session = standinSession();

beforeAll(async () => {
  workDir = mkdtempSync(join(tmpdir(), "pellora-face-sidecar-"));
});

afterAll(async () => {
  if (sidecar && sidecar.exitCode === null) {
    const exited = new Promise((done) => sidecar!.once("exit", done));
    sidecar.kill("SIGTERM");
    await exited;
  }
  rmSync(workDir, { recursive: true, force: true });
});

/** One of the stand-in's vision hooks, with the vision secret. */
async function visionHook<T>(path: string): Promise<T> {
  const res = await fetch(`${session.ready.httpUrl}/__standin/vision/${path}`, {
    headers: { authorization: `Bearer ${VISION_SECRET}` },
  });
  if (!res.ok) throw new Error(`vision hook ${path}: ${res.status}`);
  return (await res.json()) as T;
}

interface HubStatus {
  connections: number;
  status: string;
  cameraConnected: boolean;
  identities: { faceIdentityId: string; userId: string }[];
}
interface HubEvents {
  events: { type: string; payload: Record<string, unknown> }[];
}

function startSidecar(): ChildProcess {
  const child = spawn(sidecarProgram, [], {
    cwd: workDir,
    env: {
      PATH: process.env.PATH ?? "",
      ASAN_OPTIONS: "detect_leaks=0",
      PELLORA_CORE_VISION_WS: `${session.ready.wsUrl}/ws/vision`,
      PELLORA_VISION_SECRET: VISION_SECRET,
      PELLORA_VISION_MODE: "MOTION_ONLY",
      // Three frames a second: an enrollment takes a few seconds, long enough to watch it run.
      PELLORA_VISION_MOTION_FPS: "3",
      PELLORA_VISION_FACE_EVENT_REPEAT_SECONDS: "2",
      PELLORA_VISION_GESTURE_ENABLED: "0",
      PELLORA_TEST_CAMERA_FRAMES: replayFolder,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.stdout?.on("data", (d) => (sidecarOutput += d));
  child.stderr?.on("data", (d) => (sidecarOutput += d));
  return child;
}

const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);
const value = (page: Page, id: string) => byTestId(page, id).getAttribute("data-value");

async function openAsParent(path: string): Promise<Page> {
  const app = `http://localhost:${session.ready.port}/f/demo`;
  const page = await session.open(`${app}${path}`);
  await signInAtGuard(page, `${app}${path}`);
  return page;
}

describe("face enrollment with the vision sidecar", () => {
  it.skipIf(!existsSync(sidecarProgram))(
    "enrols Mia from the sidecar's camera, keeps her template and rings her tile when the sidecar sees her",
    async () => {
      sidecar = startSidecar();
      await expect
        .poll(() => visionHook<HubStatus>("status").then((s) => s.connections === 1 && s.cameraConnected), {
          timeout: 20_000,
        })
        .toBe(true);

      const page = await openAsParent("/parent/profiles/user-mia/access");
      await expect.poll(() => byTestId(page, "profile-access-heading").textContent()).toBe("Mia");
      expect(await value(page, "face-status")).toBe("Nicht eingerichtet");

      await byTestId(page, "face-enroll-button").click();
      await byTestId(page, "face-enrollment-card").waitFor();
      // The frames of nobody between the faces come back as rejected samples.
      await expect
        .poll(() => value(page, "face-enrollment-hint"), { timeout: 15_000 })
        .toBe("Bitte nur eine Person vor die Kamera.");
      await screenshot(page, "face-enrollment-sidecar-running");
      await expect.poll(() => value(page, "face-enrollment-samples"), { timeout: 20_000 }).toBe("3 / 3");
      await page.getByText("Samples bereit. Bitte bestätigen.").waitFor();
      await screenshot(page, "face-enrollment-sidecar-ready");

      // What the sidecar sent: one accepted sample per pose, in the order asked for, of its own model.
      const accepted = (await visionHook<HubEvents>("events?type=vision.enrollment.sample.accepted")).events;
      expect(accepted.map((e) => e.payload.pose)).toEqual(["FRONTAL", "LEFT", "RIGHT"]);
      for (const e of accepted) {
        expect(e.payload.modelVersion).toBe("insightface-buffalo_m-v1");
        expect((e.payload.embedding as number[]).length).toBeGreaterThan(0);
      }
      const rejected = (await visionHook<HubEvents>("events?type=vision.enrollment.sample.rejected")).events;
      expect(rejected.length).toBeGreaterThan(0);
      expect(rejected.every((e) => e.payload.reason === "face_count_not_one" && e.payload.detectedFaces === 0)).toBe(
        true,
      );

      // Until the parent confirms, the sidecar has no template to identify anyone with.
      expect((await visionHook<HubEvents>("events?type=vision.face.identified")).events).toEqual([]);
      expect((await visionHook<HubStatus>("status")).identities).toEqual([]);

      await byTestId(page, "face-enrollment-confirm-button").click();
      await expect.poll(() => value(page, "face-status")).toBe("Eingerichtet");
      expect(await byTestId(page, "face-count").getAttribute("data-value")).toBe("1");
      expect(await byTestId(page, "face-enroll-button").textContent()).toBe("Gesicht neu einlernen");
      expect((await visionHook<HubStatus>("status")).identities).toEqual([
        { faceIdentityId: "face_user-mia", userId: "user-mia" },
      ]);
      await screenshot(page, "face-enrollment-sidecar-enrolled");
      await page.close();

      // The sidecar got the template, switched to identification and now names Mia.
      const home = await session.context.newPage();
      await home.setViewportSize({ width: 1280, height: 800 });
      await home.goto(`http://localhost:${session.ready.port}/f/demo/`);
      const mia = home.getByTestId("profile-card-user-mia");
      await mia.waitFor();
      await expect.poll(() => mia.getAttribute("aria-label"), { timeout: 15_000 }).toBe("Mia Gesicht erkannt");
      // The top of the home page, where the tiles are (the whole page is several screens long).
      await home.screenshot({ path: join(screenshotDir, "face-enrollment-sidecar-home-recognized.png") });
      const identified = (await visionHook<HubEvents>("events?type=vision.face.identified")).events;
      expect(identified.length).toBeGreaterThan(0);
      expect(identified.at(-1)!.payload.candidates).toEqual([
        expect.objectContaining({ faceIdentityId: "face_user-mia" }),
      ]);
      expect(sidecarOutput).toContain("face templates updated");
      await home.close();
    },
  );
});
