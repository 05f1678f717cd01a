import { describe, expect, it } from "vitest";

import { createCoreApiClient } from "../../src/api/client";
import {
  ApiValidationError,
  coreErrorText,
  endsSession,
  errorFromBody,
  PelloraApiError,
  ScreenMessageError,
} from "../../src/api/errors";
import { BASE, fakeFetch } from "./fakeFetch";

describe("error bodies", () => {
  it.each([
    [
      "code and message, no details",
      404,
      '{"error":{"code":"NOT_FOUND","message":"Nicht da"}}',
      "Nicht da",
      "NOT_FOUND",
      null,
    ],
    ["details kept", 422, '{"error":{"code":"V","message":"m","details":{"field":"x"}}}', "m", "V", { field: "x" }],
    ["details null", 400, '{"error":{"code":"V","message":"m","details":null}}', "m", "V", null],
    ["HTML error page", 404, "<html>Not Found</html>", "PELLORA_API_404", "HTTP_404", null],
    ["empty body", 500, "", "PELLORA_API_500", "HTTP_500", null],
    ["no error object", 400, '{"message":"x"}', "PELLORA_API_400", "HTTP_400", null],
    ["error is a text", 400, '{"error":"boom"}', "PELLORA_API_400", "HTTP_400", null],
    ["code not text", 409, '{"error":{"code":5,"message":"m"}}', "m", "HTTP_409", null],
    ["message not text", 409, '{"error":{"code":"C","message":null}}', "PELLORA_API_409", "C", null],
    ["list body", 400, "[1]", "PELLORA_API_400", "HTTP_400", null],
  ])("%s", (_name, status, text, message, code, details) => {
    const error = errorFromBody(status, text);
    expect(error).toBeInstanceOf(PelloraApiError);
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe("PelloraApiError");
    expect(error.status).toBe(status);
    expect(error.message).toBe(message);
    expect(error.code).toBe(code);
    expect(error.details).toEqual(details);
  });

  it("reaches the caller of a method", async () => {
    const { impl } = fakeFetch({ status: 404, body: { error: { code: "NOT_FOUND", message: "weg" } } });
    const client = createCoreApiClient({ baseUrl: BASE, fetchImpl: impl });
    await expect(client.getCalendar("c1")).rejects.toMatchObject({
      status: 404,
      code: "NOT_FOUND",
      message: "weg",
      details: null,
    });
  });

  it.each([
    [new PelloraApiError("m", 401, "ANY", null), true],
    [new PelloraApiError("m", 403, "UNAUTHORIZED", null), true],
    [new PelloraApiError("m", 403, "FORBIDDEN", null), false],
    [new PelloraApiError("m", 500, "HTTP_500", null), false],
    [new Error("PELLORA_API_401"), false],
  ])("endsSession(%o) is %s", (error, expected) => {
    expect(endsSession(error)).toBe(expected);
  });
});

describe("the German line of a failure", () => {
  const notAllowed = Object.assign(new Error("The operation either timed out or was not allowed."), {
    name: "NotAllowedError",
  });
  it.each([
    [
      "the core's German message",
      new PelloraApiError("Dieser Name ist schon vergeben.", 409, "CONFLICT", null),
      "Dieser Name ist schon vergeben.",
    ],
    [
      "the core's message as it is, prefix and all",
      new PelloraApiError("FORBIDDEN: Dafür fehlt das Recht.", 403, "FORBIDDEN", null),
      "FORBIDDEN: Dafür fehlt das Recht.",
    ],
    ["an answer without the core's message", new PelloraApiError("PELLORA_API_500", 500, "HTTP_500", null), "Ersatz."],
    ["an answer read from an error page", errorFromBody(502, "<html>Bad Gateway</html>"), "Ersatz."],
    ["a bare code of the core", new PelloraApiError("UNAUTHORIZED", 401, "UNAUTHORIZED", null), "Ersatz."],
    ["an empty message of the core", new PelloraApiError(" ", 400, "X", null), "Ersatz."],
    ["no answer (Chromium)", new TypeError("Failed to fetch"), "Der Core ist nicht erreichbar."],
    [
      "no answer (Firefox)",
      new TypeError("NetworkError when attempting to fetch resource."),
      "Der Core ist nicht erreichbar.",
    ],
    [
      "a record that does not match",
      new ApiValidationError([{ code: "custom", path: ["data", "id"], message: "Invalid input", input: 1 }]),
      "Ersatz.",
    ],
    ["a malformed answer's shape code", new Error("PELLORA_BACKUPS_INVALID"), "Ersatz."],
    ["a plain error of the page's own making", new Error("kiosk shell bridge unavailable"), "Ersatz."],
    ["an answer that is no JSON", new SyntaxError("Unexpected token '<', \"<html>\" is not valid JSON"), "Ersatz."],
    ["the browser's refusal", notAllowed, "Ersatz."],
    ["the kiosk's own German line", new ScreenMessageError("Zeile 2: Endzeit fehlt."), "Zeile 2: Endzeit fehlt."],
    ["a text instead of an error", "Failed to fetch", "Ersatz."],
    ["no error at all", undefined, "Ersatz."],
    ["an object with a message", { message: "boom" }, "Ersatz."],
  ])("%s", (_name, error, text) => {
    expect(coreErrorText(error, "Ersatz.")).toBe(text);
  });
});

describe("success bodies", () => {
  it.each([
    ["empty", ""],
    ["not JSON", "<html>"],
  ])("a success body that is %s fails the call", async (_name, text) => {
    const { impl } = fakeFetch({ text });
    const client = createCoreApiClient({ baseUrl: BASE, fetchImpl: impl });
    await expect(client.setKioskRoute("/")).rejects.toBeInstanceOf(SyntaxError);
  });
});

describe("health", () => {
  const healthy = {
    data: {
      status: "READY",
      service: "pellora-server",
      database: { status: "OK", journalMode: "wal", foreignKeys: true, busyTimeout: 1, migrationsOk: true },
      sync: { status: "OK", pendingSyncCount: 0, failedSyncCount: 0, connectivity: "ONLINE" },
      timestamp: "t",
    },
  };

  it("sends no headers and returns the checked envelope whole", async () => {
    const { impl, calls } = fakeFetch({ body: { ...healthy, extra: 1 } });
    const client = createCoreApiClient({ baseUrl: BASE, fetchImpl: impl });
    expect(await client.health()).toEqual(healthy);
    expect(calls[0]).toMatchObject({ url: `${BASE}/health`, method: "GET", headers: {} });
  });

  it("a 503 is a plain error, not a session-ending one", async () => {
    const { impl } = fakeFetch({ status: 503, body: { error: { code: "UNAUTHORIZED", message: "x" } } });
    const client = createCoreApiClient({ baseUrl: BASE, fetchImpl: impl });
    const error = await client.health().catch((e: unknown) => e);
    expect(error).not.toBeInstanceOf(PelloraApiError);
    expect((error as Error).message).toBe("PELLORA_API_503");
    expect(endsSession(error)).toBe(false);
  });
});
