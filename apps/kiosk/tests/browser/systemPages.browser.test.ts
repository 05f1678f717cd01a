// The system pages of the built app against the stand-in core, in Chromium on a 1280x800 touch
// screen, signed in as a parent with the runtime rights: the system page in a plain browser and
// with the kiosk shell's bridge, an update installed with its progress, a backup made and
// restored, the shutdown, sync jobs retried, the logs filtered and followed, and
// the audit log filtered and paged.
import { appendFileSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";

import { control, takeConsoleErrors } from "./harness.mjs";
import { signInAtGuard } from "./kioskSignIn";
import { standinSession } from "./session";
import { connectSidecar } from "./visionSidecar";

const runtimeDir = mkdtempSync(join(tmpdir(), "pellora-runtime-"));
const logDir = mkdtempSync(join(tmpdir(), "pellora-logs-"));

const logLine = (msAgo: number, component: string, severity: string, message: string, fields = {}) =>
  `${JSON.stringify({
    component,
    fields,
    message,
    pid: 4242,
    runtimeInstanceId: "run-1",
    severity,
    stream: severity === "error" ? "stderr" : "stdout",
    timestamp: new Date(Date.now() - msAgo).toISOString().replace("Z", "+00:00"),
  })}\n`;

beforeAll(async () => {
  writeFileSync(
    join(logDir, "supervisor.log.jsonl"),
    logLine(60_000, "supervisor", "info", "pellora-supervisor starting", { version: "0.6.7" }) +
      logLine(50_000, "supervisor", "info", "core ready", { port: 43120 }),
  );
  writeFileSync(
    join(logDir, "vision.err.log.jsonl"),
    logLine(40_000, "vision", "error", "camera lost", { device: "/dev/video0" }) +
      logLine(30_000, "vision", "error", `escape \u001b[31mred\u001b[0m and a bell \u0007 ${"x".repeat(300_000)}`),
  );
  writeFileSync(join(logDir, "vision.log.jsonl"), logLine(20_000, "vision", "info", "camera opened"));
});

const session = standinSession({
  env: () => ({ PELLORA_RUNTIME_DIR: runtimeDir, PELLORA_LOG_DIR: logDir }),
  shots: "system",
});
const { shots } = session;

const app = () => `${session.ready.httpUrl}/f/demo`;
const shoot = (page: Page, name: string, fullPage = false) =>
  page.screenshot({ path: join(shots, `${name}.png`), animations: "disabled", fullPage });

/** Signs in as Anna through the guard's sign-in link and comes back to `path` (under `base`). */
async function signIn(page: Page, path: string, base = app()) {
  await signInAtGuard(page, `${base}${path}`);
}

async function newPage(): Promise<Page> {
  const page = await session.context.newPage();
  const cdp = await session.context.newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.setViewportSize({ width: 1280, height: 800 });
  return page;
}

async function open(path: string): Promise<Page> {
  const page = await newPage();
  await page.goto(`${app()}${path}`);
  await signIn(page, path);
  return page;
}

/** The console errors of a test that provoked refusals: each must be a 403 answer. */
function expectOnlyRefusals() {
  const errors = takeConsoleErrors();
  expect(errors.length).toBeGreaterThan(0);
  for (const line of errors) expect(line).toMatch(/status of 403 /);
}

const text = (page: Page, testId: string) => page.locator(`[data-testid="${testId}"]`).textContent();

describe("system page", () => {
  it("in a plain browser shows the core's state and says the shell's checks are unavailable", async () => {
    const page = await open("/parent/settings/system");
    await page.getByRole("heading", { name: "System", exact: true }).waitFor();
    await expect.poll(() => text(page, "system-core-status")).toBe("READY");
    await expect.poll(() => text(page, "system-failed-sync")).toBe("1");
    expect(await text(page, "system-runtime-unavailable")).toContain("Nur im Kiosk-Fenster verfügbar");
    for (const id of ["launcher", "core", "agent", "vision", "ui"])
      expect(await text(page, `system-runtime-${id}`)).toBe("-");
    const checks = page.locator(
      '[data-testid="system-runtime-card"] button, [data-testid="system-windows-runtime-card"] button',
    );
    expect(await checks.count()).toBe(2);
    for (const button of await checks.all()) expect(await button.isDisabled()).toBe(true);
    expect(await page.locator('[data-testid="runtime-power-card"] h2').textContent()).toBe(
      "Anwendung beenden/neustarten",
    );
    await expect.poll(() => text(page, "system-update-status")).toBe("Update verfügbar");
    await shoot(page, "system-browser", true);
    await page.close();
  });

  it("inside the kiosk shell shows the runtime descriptor and the prerequisite record from the bridge", async () => {
    const page = await newPage();
    await page.addInitScript(
      (config) => {
        const answers: Record<string, unknown> = {
          get_runtime_config: config,
          get_runtime_diagnostics: {
            runtimeFile: "/opt/pellora/runtime/runtime.json",
            descriptor: {
              supervisorPid: 4100,
              core: { pid: 4101, status: "RUNNING", restartCount: 0 },
              agent: { pid: null, status: "STOPPED", restartCount: 0 },
              vision: { pid: 4103, status: "FAILED", restartCount: 5 },
              ui: { pid: 4104, status: "RUNNING", restartCount: 2 },
            },
          },
          get_windows_prerequisite_status: {
            platform: "windows",
            visualCppRuntimeRequired: true,
            visualCppRuntimeInstalled: false,
            visualCppRuntimeVersion: null,
            visualCppRuntimeDownloadUrl: "https://aka.ms/vs/17/release/vc_redist.x64.exe",
            visualCppRuntimeHelpUrl: "https://learn.microsoft.com/cpp/windows/latest-supported-vc-redist",
          },
        };
        const calls: string[] = [];
        (window as unknown as { __shellCalls: string[] }).__shellCalls = calls;
        (window as unknown as { __PELLORA__: unknown }).__PELLORA__ = {
          invoke: (name: string) => {
            calls.push(name);
            return name in answers
              ? Promise.resolve(answers[name])
              : Promise.reject(new Error(`unknown command ${name}`));
          },
        };
      },
      { coreHttpUrl: `${session.ready.httpUrl}/api/v1`, coreWsUrl: `${session.ready.wsUrl}/ws` },
    );
    await page.goto(`${app()}/`);
    await page.waitForURL(`${session.ready.httpUrl}/`);
    // Inside the shell the app lives at the root; go to the system page the way a link does.
    await page.evaluate(() => {
      history.pushState({}, "", "/parent/settings/system");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await signIn(page, "/parent/settings/system", session.ready.httpUrl);
    await expect.poll(() => text(page, "system-runtime-launcher")).toBe("4100");
    expect(await text(page, "system-runtime-core")).toBe("RUNNING");
    expect(await text(page, "system-runtime-agent")).toBe("Nicht konfiguriert");
    expect(await text(page, "system-runtime-vision")).toBe("FAILED, 5 Neustarts");
    expect(await text(page, "system-runtime-ui")).toBe("RUNNING, 2 Neustarts");
    expect(await page.locator('[data-testid="system-runtime-unavailable"]').count()).toBe(0);
    // The prerequisite is asked for only on "Prüfen".
    expect(await text(page, "system-windows-cpp")).toBe("-");
    await page.click('[data-testid="system-windows-runtime-check"]');
    await expect.poll(() => text(page, "system-windows-cpp")).toBe("Fehlt");
    const link = page.getByRole("link", { name: "Microsoft Runtime installieren" });
    expect(await link.getAttribute("href")).toBe("https://aka.ms/vs/17/release/vc_redist.x64.exe");
    expect(await link.getAttribute("rel")).toBe("noreferrer");
    const calls = await page.evaluate(() => (window as unknown as { __shellCalls: string[] }).__shellCalls);
    expect(calls.filter((c) => c === "get_windows_prerequisite_status")).toHaveLength(1);
    await shoot(page, "system-kiosk-shell", true);
    await page.close();
  });

  it("installs the update with its progress and restarts into the new version", async () => {
    const page = await open("/parent/settings/system");
    await page.click('[data-testid="system-update-install-button"]');
    await page.locator('[data-testid="system-update-progress"]', { hasText: "wird heruntergeladen" }).waitFor();
    await page.locator('[data-testid="system-update-card"]').scrollIntoViewIfNeeded();
    await shoot(page, "update-progress");
    await page.locator('[data-testid="system-update-staged"]').waitFor({ timeout: 15_000 });
    expect(await text(page, "system-update-staged")).toBe("Version 1.5.0 wurde bereitgestellt. Neustart erforderlich.");
    expect(await page.locator('[data-testid="system-update-install-button"]').count()).toBe(0);
    expect(await page.locator('[data-testid="system-update-progress"]').count()).toBe(0);
    // The install began with a backup.
    expect(await page.locator('[data-testid="system-backup-row"]').count()).toBe(1);
    await shoot(page, "update-staged");
    await page.click('[data-testid="system-update-restart-button"]');
    await expect.poll(() => text(page, "system-update-status")).toBe("Du bist auf dem neuesten Stand");
    expect(await text(page, "system-update-current")).toBe("1.5.0");
    await page.close();
  });

  it("makes a backup and restores it at once with the row's path", async () => {
    const page = await open("/parent/settings/system");
    await page.locator('[data-testid="system-backup-card"]').scrollIntoViewIfNeeded();
    const before = await page.locator('[data-testid="system-backup-row"]').count();
    await page.click('[data-testid="system-create-backup-button"]');
    await page.locator('[data-testid="system-backup-progress"]').waitFor();
    await shoot(page, "backup-progress");
    await expect.poll(() => page.locator('[data-testid="system-backup-row"]').count()).toBe(before + 1);
    const card = page.locator('[data-testid="system-backup-card"]');
    const shootCard = (name: string) => card.screenshot({ path: join(shots, `${name}.png`), animations: "disabled" });
    await shootCard("backup-list");

    const first = page.locator('[data-testid="system-backup-row"]').first();
    const fileName = await first.locator("p").first().textContent();
    const restore = page.waitForRequest((r) => r.method() === "POST" && r.url().endsWith("/backup/restore"));
    await first.getByRole("button", { name: "Wiederherstellen" }).click();
    const sent = await restore;
    expect(sent.postDataJSON()).toEqual({ filePath: `backups/${fileName}` });
    expect(await page.getByRole("dialog").count()).toBe(0);
    await expect.poll(() => text(page, "system-backup-restored")).toBe(`${fileName} wurde wiederhergestellt.`);
    await shootCard("backup-restored");
    await page.close();
  });

  it("shuts down with the PIN: a wrong one is named, the right one leaves the request for the supervisor", async () => {
    const page = await open("/parent/settings/system");
    await page.click('[data-testid="runtime-shutdown-button"]');
    await page.fill('[data-testid="runtime-shutdown-pin-input"]', "123");
    expect(await page.isDisabled('[data-testid="runtime-shutdown-confirm-button"]')).toBe(true);
    await page.fill('[data-testid="runtime-shutdown-pin-input"]', "1235");
    await page.click('[data-testid="runtime-shutdown-confirm-button"]');
    await expect.poll(() => text(page, "runtime-shutdown-error")).toBe("PIN falsch.");
    expect(await page.inputValue('[data-testid="runtime-shutdown-pin-input"]')).toBe("1235");
    await shoot(page, "shutdown-wrong-pin");
    expect(existsSync(join(runtimeDir, "shutdown-request.json"))).toBe(false);
    await page.fill('[data-testid="runtime-shutdown-pin-input"]', "1234");
    await page.click('[data-testid="runtime-shutdown-confirm-button"]');
    await expect.poll(() => text(page, "runtime-shutdown-button")).toBe("Beenden eingeleitet …");
    expect(await page.getByRole("dialog").count()).toBe(0);
    const request = JSON.parse(readFileSync(join(runtimeDir, "shutdown-request.json"), "utf8")) as Record<
      string,
      string
    >;
    expect(request.actorUserId).toBe("user-anna");
    await page.close();
    expectOnlyRefusals();
  });
});

describe("sync jobs", () => {
  it("filters, opens a job's details and retries the failed ones", async () => {
    const page = await open("/parent/settings/system/sync");
    await page.locator('[data-testid="sync-job-row-sync-2"]').waitFor();
    await page.selectOption('[data-testid="sync-status-select"]', "FAILED");
    await expect.poll(() => page.locator('[data-testid^="sync-job-row-"]').count()).toBe(1);
    await page.locator('[data-testid="sync-job-row-sync-2"] button').click();
    const details = page.locator('[data-testid="sync-job-details-sync-2"]');
    expect(await details.textContent()).toContain("AUTH_ERROR");
    // Only the first line of the error is shown.
    expect(await details.textContent()).not.toContain("neu verbunden");
    await shoot(page, "sync-failed-open", true);
    await page.click('[data-testid="sync-retry-button"]');
    await page.locator('[data-testid="sync-jobs-empty"]').waitFor();
    await page.selectOption('[data-testid="sync-status-select"]', "");
    await page.locator('[data-testid="sync-job-row-sync-2"]').getByText("Ausstehend").waitFor();
    await shoot(page, "sync-after-retry", true);
    await page.close();
  });
});

describe("system logs", () => {
  it("filters by program and severity, draws odd lines as text, and follows new lines while live", async () => {
    const page = await open("/parent/settings/logs");
    await expect.poll(() => page.locator('[data-testid="log-record"]').count()).toBe(5);
    await shoot(page, "logs-all");
    await page.selectOption('[data-testid="logs-component-select"]', "vision");
    await page.selectOption('[data-testid="logs-severity-select"]', "error");
    await expect.poll(() => page.locator('[data-testid="log-record"]').count()).toBe(2);
    const odd = page.locator('[data-testid="log-message"]').first();
    const shown = (await odd.textContent()) ?? "";
    // A line of 300,000 characters: its first 100,000, then its length, in a box of at most 18 rem that scrolls.
    expect(shown.startsWith("escape \\u001b[31mred\\u001b[0m and a bell \\u0007 xxx")).toBe(true);
    expect(shown).toMatch(/^[^…]{100000,100020} … \(300\.0\d\d Zeichen\)$/);
    const box = await odd.evaluate((p) => {
      p.scrollTop = p.scrollHeight;
      const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
      return { height: p.clientHeight / rem, scrolls: p.scrollHeight > p.clientHeight, scrolled: p.scrollTop > 0 };
    });
    expect(box.height).toBeLessThanOrEqual(18);
    expect(box).toMatchObject({ scrolls: true, scrolled: true });
    await shoot(page, "logs-vision-errors");

    await page.fill('[data-testid="logs-search-input"]', "  video0 ");
    await expect.poll(() => page.locator('[data-testid="log-record"]').count()).toBe(1);
    expect(await odd.textContent()).toBe("camera lost");

    await page.fill('[data-testid="logs-search-input"]', "");
    await page.selectOption('[data-testid="logs-component-select"]', "");
    await page.selectOption('[data-testid="logs-severity-select"]', "");
    await page.check('[data-testid="logs-live-switch"]');
    appendFileSync(
      join(logDir, "supervisor.log.jsonl"),
      logLine(0, "supervisor", "warn", "core restarted", { restarts: 1 }),
    );
    await page.locator('[data-testid="log-message"]', { hasText: "core restarted" }).waitFor({ timeout: 12_000 });
    expect(await page.locator('[data-testid="log-message"]').first().textContent()).toBe("core restarted");
    await shoot(page, "logs-live");
    await page.close();
  });
});

describe("audit log", () => {
  it("pages by cursor, filters by person on the core and searches the loaded entries", async () => {
    const page = await open("/parents/audit");
    await expect.poll(() => page.locator('[data-testid="audit-entry"]').count()).toBe(50);
    await shoot(page, "audit-first-page");
    await page.click('[data-testid="audit-more-button"]');
    await expect.poll(() => page.locator('[data-testid="audit-entry"]').count()).toBeGreaterThan(50);
    const loaded = await page.locator('[data-testid="audit-entry"]').count();

    await page.fill('[data-testid="audit-search-input"]', "sterne");
    await expect.poll(() => page.locator('[data-testid="audit-entry"]').count()).toBe(1);
    expect(await page.locator('[data-testid="audit-entry-action"]').first().textContent()).toBe("Sterne vergeben");
    expect(await page.locator('[data-testid="audit-entry-detail"]').first().textContent()).toBe("Mia · 3 Sterne");
    await page.fill('[data-testid="audit-search-input"]', "");
    await expect.poll(() => page.locator('[data-testid="audit-entry"]').count()).toBe(loaded);

    await page.selectOption('[data-testid="audit-person-select"]', "SYSTEM");
    await expect
      .poll(async () => new Set(await page.locator('[data-testid="audit-entry-actor"]').allTextContents()))
      .toEqual(new Set(["System"]));
    expect(await page.locator('[data-testid="audit-more-button"]').count()).toBe(0);
    await shoot(page, "audit-system", true);
    await page.close();
  });
});

describe("hardware page", () => {
  it("follows the sidecar's events and switches face recognition off", async () => {
    const sidecar = await connectSidecar(session.ready.wsUrl);
    const { send } = sidecar;
    send("vision.health", { status: "READY", mode: "MOTION_ONLY", cameraConnected: true });
    send("vision.camera.connected", { cameraId: "mock:0", label: null });

    const page = await open("/parent/settings/hardware");
    await page.getByRole("heading", { name: "Hardware" }).waitFor();
    await page.locator('[data-testid="hardware-camera-card"]').getByText("mock:0").waitFor();
    send("vision.motion.started", { motionArea: 0.046 });
    await expect.poll(() => text(page, "hardware-motion-area")).toBe("5%");
    expect(await text(page, "hardware-motion")).toBe("Aktiv");

    const face = page.locator('[data-testid="hardware-switch-faceRecognitionEnabled"]');
    expect(await face.isChecked()).toBe(true);
    await face.click();
    await expect.poll(() => face.isChecked()).toBe(false);
    await shoot(page, "hardware", true);
    sidecar.close();
    await page.close();
  });

  it("two quick presses on a switch before the status reports the change send the same value twice", async () => {
    const page = await open("/parent/settings/hardware");
    const motion = page.locator('[data-testid="hardware-switch-motionEnabled"]');
    await expect.poll(() => motion.isChecked()).toBe(true);
    const sent: unknown[] = [];
    page.on("request", (r) => {
      if (r.method() === "PATCH" && r.url().endsWith("/api/v1/vision/settings")) sent.push(r.postDataJSON());
    });
    // The core takes its time with the change: the status cannot report it between the presses.
    await control(session.ready, "faults", [{ pathPrefix: "/vision/settings", delayMs: 3000 }]);
    // Both presses within one frame, as a quick finger gives them.
    await motion.evaluate((input: HTMLInputElement) => {
      input.click();
      input.click();
    });
    await expect.poll(() => sent).toHaveLength(2);
    expect(sent).toEqual([{ motionEnabled: false }, { motionEnabled: false }]);
    await control(session.ready, "faults", []);
    await expect.poll(() => motion.isChecked()).toBe(false);
    await page.close();
  });
});
