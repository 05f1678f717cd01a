// The kiosk window (WebKitGTK, which has no passkeys) against the stand-in core: the family home
// first, the passkey button ends in a clear German message, the PIN sign-in opens the parent area,
// and the system page shows the shell's own runtime descriptor and prerequisite record.
// Runs on a virtual display (scripts/test-window); PELLORA_KIOSK_BINARY names the shell.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startCore } from "../browser/harness.mjs";

const kiosk = process.env.PELLORA_KIOSK_BINARY ?? "";

// Runs in the page after it loaded; its result is written to the test events file.
const PAGE_SCRIPT = String.raw`
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const wait = async (check, what, ms = 60000) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const value = check();
    if (value) return value;
    await sleep(50);
  }
  throw new Error('timed out waiting for ' + what);
};
const byId = (id) => document.querySelector('[data-testid="' + id + '"]');
const out = { href: location.href, credentials: typeof navigator.credentials };
try {
  await wait(() => document.querySelector('h1'), 'the first page');
  out.home = (await wait(() => byId('page-family-home'), 'the family home')) && document.querySelector('h1').textContent;
  // The football widget counts its days on the Berlin calendar: its matches show in this engine too.
  const football = await wait(() => document.querySelector('[data-testid^="football-widget-"]'), 'the football widget', 20000);
  await wait(() => football.querySelector('[data-testid^="football-match-"]') || /nicht geladen/.test(football.textContent), 'the football matches', 20000);
  out.football = { matches: football.querySelectorAll('[data-testid^="football-match-"]').length > 0, failed: /Widget konnte nicht geladen werden/.test(document.body.textContent) };
  history.pushState({}, '', '/parents');
  dispatchEvent(new PopStateEvent('popstate'));
  (await wait(() => byId('parent-passkey-other-button'), 'the passkey button')).click();
  const status = await wait(() => {
    const s = byId('parent-passkey-status');
    return s && s.dataset.state !== 'pending' ? s : null;
  }, 'the passkey outcome', 20000);
  out.passkey = { state: status.dataset.state, text: status.textContent };
  byId('auth-account-tile-user-anna').click();
  for (const digit of '1234') {
    byId('parent-pin-key-' + digit).click();
    await sleep(20);
  }
  out.mask = byId('parent-pin-mask').textContent;
  byId('parent-unlock-button').click();
  await wait(() => byId('admin-tile-tasks'), 'the admin tiles');
  out.tiles = document.querySelectorAll('[data-testid^="admin-tile-"]').length;
  out.badge = byId('account-badge-scope') && byId('account-badge-scope').textContent;
  // The system page reads the shell's own runtime descriptor and prerequisite record.
  history.pushState({}, '', '/parent/settings/system');
  dispatchEvent(new PopStateEvent('popstate'));
  const text = (id) => byId(id) && byId(id).textContent;
  await wait(() => text('system-runtime-core') && text('system-runtime-core') !== '-' && byId('system-runtime-core'), 'the runtime card');
  out.runtime = { file: text('system-runtime-file'), core: text('system-runtime-core'), unavailable: !!byId('system-runtime-unavailable') };
  byId('system-windows-runtime-check').click();
  await wait(() => text('system-windows-cpp') && text('system-windows-cpp') !== '-', 'the prerequisite record');
  out.prerequisite = text('system-windows-cpp');
} catch (error) {
  out.error = String(error && error.message || error);
}
return JSON.stringify(out);
`;

let core: Awaited<ReturnType<typeof startCore>>;
let dir: string;

beforeAll(async () => {
  if (!kiosk || !existsSync(kiosk)) throw new Error(`kiosk shell not built: PELLORA_KIOSK_BINARY=${kiosk}`);
  core = await startCore();
  dir = mkdtempSync(join(tmpdir(), "kws-"));
  for (const sub of ["xdg-runtime", "data", "cache", "config", "home"]) mkdirSync(join(dir, sub), { mode: 0o700 });
});

afterAll(async () => {
  await core?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe("kiosk window", () => {
  it("shows the home; passkeys fail with a clear message; the PIN opens the parent area and the system page", async () => {
    const { httpUrl, wsUrl } = core.ready;
    writeFileSync(
      join(dir, "runtime.json"),
      JSON.stringify({ schemaVersion: 1, core: { httpUrl, wsUrl, status: "READY" } }),
    );
    writeFileSync(join(dir, "script.js"), PAGE_SCRIPT);
    const events = join(dir, "events");
    const child = spawn(kiosk, [], {
      env: {
        ...process.env,
        XDG_RUNTIME_DIR: join(dir, "xdg-runtime"),
        XDG_DATA_HOME: join(dir, "data"),
        XDG_CACHE_HOME: join(dir, "cache"),
        XDG_CONFIG_HOME: join(dir, "config"),
        HOME: join(dir, "home"),
        PELLORA_RUNTIME_FILE: join(dir, "runtime.json"),
        PELLORA_KIOSK_TEST_EVENTS: events,
        PELLORA_KIOSK_TEST_SCRIPT: join(dir, "script.js"),
        WEBKIT_DISABLE_COMPOSITING_MODE: "1",
        NO_AT_BRIDGE: "1",
        ASAN_OPTIONS: `${process.env.ASAN_OPTIONS ? `${process.env.ASAN_OPTIONS}:` : ""}detect_leaks=0`,
      },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (d) => (stderr += d));
    const exited = new Promise((r) => child.once("exit", r));
    try {
      let line: string | undefined;
      for (let i = 0; i < 2400 && !line && child.exitCode === null; i++) {
        await new Promise((r) => setTimeout(r, 50));
        const text = existsSync(events) ? readFileSync(events, "utf8") : "";
        line = text.split("\n").find((l) => l.startsWith("script-result ") || l.startsWith("script-error "));
      }
      expect(line, `no result from the window:\n${stderr.slice(-2000)}`).toMatch(/^script-result /);
      // The page returns its record as JSON text, which the shell writes as a JSON string.
      const result = JSON.parse(JSON.parse(line!.slice("script-result ".length)) as string) as Record<string, unknown>;
      expect(result.error).toBeUndefined();
      expect(result.credentials).toBe("undefined");
      expect(result.passkey).toEqual({
        state: "error",
        text: "Passkeys sind in diesem Fenster nicht verfügbar. Bitte mit PIN anmelden oder Pellora im Browser öffnen.",
      });
      expect(result.mask).toBe("****");
      expect(result.tiles).toBe(10);
      expect(result.badge).toBe("Elternteil");
      expect(result.home).toBe("Familie Beispiel");
      expect(result.football).toEqual({ matches: true, failed: false });
      expect(result.runtime).toEqual({ file: join(dir, "runtime.json"), core: "READY", unavailable: false });
      expect(result.prerequisite).toBe("Nicht erforderlich");
    } finally {
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
    }
  });
});
