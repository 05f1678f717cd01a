import { readRuntimeConfig } from "@pellora/contracts";
import { afterEach, describe, expect, it, vi } from "vitest";

import { coreApi, describeStartupError, getCoreHttpUrl, getCoreWsUrl } from "../../src/api/core";
import { ApiValidationError, PelloraApiError } from "../../src/api/errors";
import { applyRuntimeConfig, getBasePath, normalizeBasePath, resetRuntimeConfig } from "../../src/app/runtimeConfig";
import { initRuntimeConfig, pageIdFromPath } from "../../src/app/startup";
import { googleRedirectUri } from "../../src/features/calendar/manage/googleLinks";

afterEach(() => resetRuntimeConfig());

describe("normalizeBasePath", () => {
  it.each([
    [undefined, ""],
    [null, ""],
    ["", ""],
    ["   ", ""],
    ["/", ""],
    [" /f/abc/ ", "/f/abc"],
    ["f/abc", "/f/abc"],
    ["//", "/"],
    ["///f//", "/f"],
  ])("%j gives %j", (input, expected) => {
    expect(normalizeBasePath(input)).toBe(expected);
  });
});

describe("describeStartupError", () => {
  const hint = " Port 4317 ist häufig von OpenTelemetry belegt; prüfe die .env-Portwerte.";
  it.each([
    [
      "time-out, default URL",
      new Error("STARTUP_TIMEOUT"),
      null,
      `Der Core antwortet nicht innerhalb von 10 Sekunden. API: http://127.0.0.1:4317/api/v1.${hint}`,
    ],
    [
      "time-out, port 43120",
      new Error("STARTUP_TIMEOUT"),
      "http://127.0.0.1:43120/api/v1",
      "Der Core antwortet nicht innerhalb von 10 Sekunden. API: http://127.0.0.1:43120/api/v1.",
    ],
    [
      "no answer: the browser's English is not shown",
      new TypeError("Failed to fetch"),
      "http://127.0.0.1:43120/api/v1",
      "Der Core ist nicht erreichbar. API: http://127.0.0.1:43120/api/v1.",
    ],
    [
      "the core's message",
      new PelloraApiError("Datenbank gesperrt", 503, "DATABASE_LOCKED", null),
      "http://127.0.0.1:43120/api/v1",
      "Grund: Datenbank gesperrt. API: http://127.0.0.1:43120/api/v1.",
    ],
    [
      "a message with its own full stop gets no second one",
      new PelloraApiError("Testfehler.", 503, "HTTP_503", null),
      "http://127.0.0.1:43120/api/v1",
      "Grund: Testfehler. API: http://127.0.0.1:43120/api/v1.",
    ],
    [
      "no message",
      new Error(""),
      "http://127.0.0.1:43120/api/v1",
      "Der Core ist nicht erreichbar. API: http://127.0.0.1:43120/api/v1.",
    ],
    [
      "an answer without the core's message: its status, no bare code",
      new PelloraApiError("PELLORA_API_502", 502, "HTTP_502", null),
      "http://127.0.0.1:43120/api/v1",
      "Grund: Der Core antwortet mit dem Status 502. API: http://127.0.0.1:43120/api/v1.",
    ],
    [
      "an answer that is no set-up status: no field list",
      new ApiValidationError([
        { code: "custom", path: ["data", "setupRequired"], message: "Invalid input", input: null },
      ]),
      "http://127.0.0.1:43120/api/v1",
      "Grund: Die Antwort des Core ist nicht lesbar. API: http://127.0.0.1:43120/api/v1.",
    ],
  ])("%s", (_name, error, url, expected) => {
    if (url) applyRuntimeConfig({ coreHttpUrl: url, coreWsUrl: "ws://127.0.0.1:43120/ws" });
    expect(describeStartupError(error)).toBe(expected);
  });
});

describe("readRuntimeConfig", () => {
  const origin = "http://127.0.0.1:4000";
  it.each([
    [
      "absolute addresses as they come",
      { coreHttpUrl: "https://h/api/v1", coreWsUrl: "wss://h/ws", basePath: "/f/x" },
      { coreHttpUrl: "https://h/api/v1", coreWsUrl: "wss://h/ws", basePath: "/f/x" },
    ],
    [
      "relative addresses on the page's origin, the socket as ws",
      { coreHttpUrl: "/api/v1", coreWsUrl: "/ws", basePath: "/f/abc" },
      { coreHttpUrl: `${origin}/api/v1`, coreWsUrl: "ws://127.0.0.1:4000/ws", basePath: "/f/abc" },
    ],
    [
      "an http socket address is taken as ws",
      { coreHttpUrl: "http://h/api/v1", coreWsUrl: "https://h/ws" },
      { coreHttpUrl: "http://h/api/v1", coreWsUrl: "wss://h/ws" },
    ],
    [
      "a javascript: address is not used; the rest is",
      { coreHttpUrl: "javascript:alert(1)", coreWsUrl: "ws://h/ws", basePath: "/f/x" },
      { coreWsUrl: "ws://h/ws", basePath: "/f/x" },
    ],
    ["file: and ftp: addresses are not used", { coreHttpUrl: "file:///etc/passwd", coreWsUrl: "ftp://h/ws" }, {}],
    ["a ws address does not serve as the API", { coreHttpUrl: "ws://h/api/v1", coreWsUrl: 7 }, {}],
    ["missing fields stay missing", { basePath: "/f/y/" }, { basePath: "/f/y/" }],
    ["a base path that is not text", { basePath: 7 }, {}],
    ["no record", null, null],
    ["a list", [], null],
    ["a text", "http://h", null],
  ])("%s", (_name, value, expected) => {
    expect(readRuntimeConfig(value, origin)).toEqual(expected);
  });

  it("a relative address cannot be resolved on a page without an origin", () => {
    expect(readRuntimeConfig({ coreHttpUrl: "/api/v1", basePath: "/f/x" }, "null")).toEqual({ basePath: "/f/x" });
  });
});

describe("pageIdFromPath", () => {
  it.each([
    ["/f/abc%20def/", "abc def"],
    ["/f/x", "x"],
    ["/f/x/parents/tasks", "x"],
    ["/f/", null],
    ["/", null],
    ["/g/x/", null],
    ["/f/%E0%A4%A/", null],
  ])("%s -> %j", (path, expected) => {
    expect(pageIdFromPath(path)).toBe(expected);
  });
});

function fakeWindow(pathname: string, bridge?: unknown, origin = "http://127.0.0.1:4000"): Window {
  return {
    location: { pathname, origin },
    ...(bridge === undefined ? {} : { __PELLORA__: bridge }),
  } as unknown as Window;
}

const okConfig = { coreHttpUrl: "http://127.0.0.1:5000/api/v1", coreWsUrl: "ws://127.0.0.1:5000/ws" };

describe("start-up configuration", () => {
  it("inside the shell asks get_runtime_config and never the page path", async () => {
    const invoke = vi.fn(async () => okConfig);
    const fetchImpl = vi.fn();
    await initRuntimeConfig({ window: fakeWindow("/f/abc/", { invoke }), fetchImpl });
    expect(invoke).toHaveBeenCalledWith("get_runtime_config", {});
    expect(fetchImpl).not.toHaveBeenCalled();
    expect(getCoreHttpUrl()).toBe(okConfig.coreHttpUrl);
    expect(getCoreWsUrl()).toBe(okConfig.coreWsUrl);
    expect(coreApi.baseUrl).toBe(okConfig.coreHttpUrl);
    expect(getBasePath()).toBe("");
  });

  it.each([
    ["a rejection", { invoke: async () => Promise.reject(new Error("runtime descriptor has no core.httpUrl")) }],
    ["a bridge without invoke", {}],
    [
      "an answer with addresses that are not http/ws",
      { invoke: async () => ({ coreHttpUrl: "ftp://h/api", coreWsUrl: "x:y" }) },
    ],
  ])("inside the shell, %s keeps the defaults", async (_name, bridge) => {
    await initRuntimeConfig({ window: fakeWindow("/", bridge), fetchImpl: vi.fn() });
    expect(getCoreHttpUrl()).toBe("http://127.0.0.1:4317/api/v1");
    expect(getCoreWsUrl()).toBe("ws://127.0.0.1:4317/ws");
    expect(coreApi.baseUrl).toBe("http://127.0.0.1:4317/api/v1");
  });

  it("in a browser asks the serving server with the id as one encoded segment", async () => {
    const fetchImpl = vi.fn(async () => new Response(JSON.stringify({ ...okConfig, basePath: "/f/abc%20def/" })));
    await initRuntimeConfig({ window: fakeWindow("/f/abc%20def/"), fetchImpl });
    expect(fetchImpl).toHaveBeenCalledWith("/runtime-config/abc%20def", { headers: { accept: "application/json" } });
    expect(getBasePath()).toBe("/f/abc%20def");
    expect(getCoreHttpUrl()).toBe(okConfig.coreHttpUrl);
  });

  it.each([
    ["a failed status", async () => new Response("{}", { status: 404 })],
    ["a body that is not JSON", async () => new Response("<html>")],
    ["a network failure", async () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("in a browser, %s keeps the defaults", async (_name, impl) => {
    await initRuntimeConfig({ window: fakeWindow("/f/x/"), fetchImpl: vi.fn(impl) });
    expect(getCoreHttpUrl()).toBe("http://127.0.0.1:4317/api/v1");
    expect(getBasePath()).toBe("");
  });

  it("a relative record served under /f/abc/ talks to the page's own origin and keeps its base path", async () => {
    const relative = { coreHttpUrl: "/api/v1", coreWsUrl: "/ws", basePath: "/f/abc/" };
    const fetchImpl = vi.fn(async () => new Response(JSON.stringify(relative)));
    await initRuntimeConfig({
      window: fakeWindow("/f/abc/profile/u1", undefined, "http://kiosk.local:8080"),
      fetchImpl,
    });
    expect(getCoreHttpUrl()).toBe("http://kiosk.local:8080/api/v1");
    expect(coreApi.baseUrl).toBe("http://kiosk.local:8080/api/v1");
    expect(getCoreWsUrl()).toBe("ws://kiosk.local:8080/ws");
    expect(getBasePath()).toBe("/f/abc");
    // The Google sign-in's callback then lies on the page's own origin too.
    expect(googleRedirectUri()).toBe("http://kiosk.local:8080/api/v1/calendar/google/callback");
  });

  it("an address that is not http(s) keeps its default, but not at the cost of the base path", async () => {
    const record = { coreHttpUrl: "javascript:alert(1)", coreWsUrl: "/ws", basePath: "/f/abc" };
    await initRuntimeConfig({
      window: fakeWindow("/f/abc/"),
      fetchImpl: vi.fn(async () => new Response(JSON.stringify(record))),
    });
    expect(getCoreHttpUrl()).toBe("http://127.0.0.1:4317/api/v1");
    expect(getCoreWsUrl()).toBe("ws://127.0.0.1:4000/ws");
    expect(getBasePath()).toBe("/f/abc");
  });

  it.each(["/", "/f/", "/f/%zz/"])("a page at %s asks nothing", async (path) => {
    const fetchImpl = vi.fn();
    await initRuntimeConfig({ window: fakeWindow(path), fetchImpl });
    expect(fetchImpl).not.toHaveBeenCalled();
    expect(getCoreHttpUrl()).toBe("http://127.0.0.1:4317/api/v1");
  });
});
