// The vision sidecar (with a scripted gesture recognizer in place of the hand-landmark runtime) sees
// "ILOVEYOU"; the stand-in core relays it to the page, which rains hearts once.
import { type ChildProcess, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { kioskDir, screenshot, VISION_SECRET } from "./harness.mjs";
import { standinSession } from "./session";

const sidecarProgram = resolve(kioskDir, "..", "..", "build", "services", "vision", "vessa_vision_scripted_gestures");

let sidecar: ChildProcess | null = null;
let modelDir: string;

const session = standinSession();

beforeAll(async () => {
  modelDir = mkdtempSync(join(tmpdir(), "pellora-gesture-model-"));
});

afterAll(async () => {
  sidecar?.kill("SIGTERM");
  rmSync(modelDir, { recursive: true, force: true });
});

describe("gestures from the vision sidecar", () => {
  it.skipIf(!existsSync(sidecarProgram))("ILOVEYOU seen by the sidecar starts one heart rain on the page", async () => {
    const page = await session.context.newPage();
    await page.goto(`http://localhost:${session.ready.port}/f/demo/`);
    await page.getByTestId("page-family-home").waitFor();

    const model = join(modelDir, "gesture_recognizer.task");
    writeFileSync(model, "scripted");
    sidecar = spawn(sidecarProgram, [], {
      cwd: modelDir,
      env: {
        PATH: process.env.PATH ?? "",
        ASAN_OPTIONS: "detect_leaks=0",
        PELLORA_CORE_VISION_WS: `${session.ready.wsUrl}/ws/vision`,
        PELLORA_VISION_SECRET: VISION_SECRET,
        PELLORA_VISION_MODE: "IDENTIFICATION",
        PELLORA_VISION_GESTURE_MODEL_PATH: model,
      },
      stdio: "ignore",
    });

    const hearts = page.locator('[data-testid="heart-rain-heart"]');
    await page.locator('[data-testid="heart-rain-overlay"]').waitFor({ timeout: 30_000 });
    await expect.poll(() => hearts.count()).toBe(22);
    // The sidecar sees the gesture five times a second but repeats it only every 3 s: one rain
    // (the screenshot comes after, so that a slow one cannot reach the next repeat).
    await page.waitForTimeout(1500);
    expect(await hearts.count()).toBe(22);
    await screenshot(page, "heart-rain-from-sidecar");
    await page.close();
  });
});
