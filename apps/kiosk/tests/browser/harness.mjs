// Starts the built stand-in core and Debian's Chromium for browser tests and benchmarks.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const kioskDir = resolve(here, "..", "..");
export const standinMain = resolve(kioskDir, "..", "..", "tools", "core-standin", "dist", "main.js");
export const CHROMIUM = "/usr/bin/chromium";
export const VISION_SECRET = "browser-test-secret";
/** Screenshots of the pages the browser tests visit, for a person to look at. */
export const screenshotDir = resolve(kioskDir, "..", "..", "build", "screenshots");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Starts the stand-in on a free loopback port and waits for its ready file; `env` adds settings. */
export async function startCore(env = {}) {
  if (!existsSync(standinMain)) throw new Error(`stand-in not built: ${standinMain}`);
  if (!existsSync(join(kioskDir, "dist", "index.html")))
    throw new Error("front end not built: dist/index.html missing");
  const dir = mkdtempSync(join(tmpdir(), "pellora-core-"));
  const readyFile = join(dir, "core.ready.json");
  const child = spawn(process.execPath, [standinMain], {
    env: {
      PATH: process.env.PATH ?? "",
      PELLORA_PORT: "0",
      PELLORA_PORT_MODE: "ephemeral",
      PELLORA_CORE_READY_FILE: readyFile,
      PELLORA_VISION_SECRET: VISION_SECRET,
      PELLORA_STANDIN_STATIC_DIR: join(kioskDir, "dist"),
      PELLORA_STANDIN_TEST_CONTROL: "1",
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const exited = new Promise((r) => child.once("exit", r));
  for (let i = 0; i < 200 && !existsSync(readyFile); i++) {
    if (child.exitCode !== null) break;
    await sleep(50);
  }
  if (!existsSync(readyFile)) {
    child.kill("SIGKILL");
    throw new Error(`stand-in did not get ready:\n${output}`);
  }
  const ready = JSON.parse(readFileSync(readyFile, "utf8"));
  return {
    ready,
    output: () => output,
    async stop() {
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

const consoleErrors = [];

/**
 * The console errors and uncaught page errors of every page opened so far, emptied by the call.
 * The browser tests' shared set-up fails each test that leaves one behind.
 */
export function takeConsoleErrors() {
  return consoleErrors.splice(0);
}

function watchConsole(page) {
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    // A failed request names its own address: that is the one to look at.
    const source = message.location()?.url;
    consoleErrors.push(`${page.url()}: ${message.text()}${source && source !== page.url() ? ` (${source})` : ""}`);
  });
  page.on("pageerror", (error) => consoleErrors.push(`${page.url()}: ${error.message}`));
}

/** Calls one of the stand-in's test controls (POST /__standin/<name>). */
export async function control(ready, name, body) {
  const res = await fetch(`${ready.httpUrl}/__standin/${name}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`control ${name} failed: ${res.status} ${await res.text()}`);
  return res.json();
}

/** Saves a full-page screenshot as build/screenshots/<name>.png. */
export async function screenshot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, `${name}.png`), fullPage: true });
}

/**
 * Launches headless Chromium with a fresh profile; no browser download involved. Every page of
 * its context reports its console errors to `takeConsoleErrors`.
 */
export async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "pellora-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 800 },
    // German like the kiosk: date and time inputs show 24-hour times and German dates. On Linux,
    // Chromium takes its interface language from LANGUAGE (with Debian's chromium-l10n).
    locale: "de-DE",
    env: { ...process.env, LANGUAGE: "de" },
    args: [
      "--lang=de-DE",
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  context.on("page", watchConsole);
  return {
    context,
    async stop() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
