import { describe, expect, it } from "vitest";

import { CORE_API_AREAS, type CoreApiClient, createCoreApiClient } from "../../src/api/client";
import { ApiValidationError } from "../../src/api/errors";
import { CoreHttp } from "../../src/api/http";
import { type Answer, BASE, fakeFetch } from "./fakeFetch";
import { userRecord as user } from "./fixtures";
import { sentWidget } from "./widgets/widgetFixtures";

type Call = (c: CoreApiClient) => Promise<unknown>;

function client(answer?: Answer) {
  const fake = fakeFetch(answer);
  return { api: createCoreApiClient({ baseUrl: BASE, fetchImpl: fake.impl }), calls: fake.calls };
}

const list = { data: [], meta: { count: 0, nextCursor: null } };

describe("the client", () => {
  it("has every area's methods, each name given by one area only", () => {
    const http = new CoreHttp({ baseUrl: BASE });
    const names = Object.values(CORE_API_AREAS).flatMap((area) => Object.keys(area(http)));
    expect(new Set(names).size).toBe(names.length);
    expect(Object.keys(createCoreApiClient({ baseUrl: BASE })).sort()).toEqual([...names, "baseUrl", "request"].sort());
  });
});

describe("query strings", () => {
  it.each<[string, Call, string]>([
    ["audit log without filters", (c) => c.listAuditLogs({}, "t"), "/audit-logs"],
    ["audit log with limit 0", (c) => c.listAuditLogs({ limit: 0 }, "t"), "/audit-logs?limit=0"],
    [
      "audit log in table order",
      (c) => c.listAuditLogs({ cursor: "c", actorUserId: "u", from: "" }, "t"),
      "/audit-logs?actorUserId=u&cursor=c",
    ],
    [
      "system logs repeat their lists",
      (c) => c.listSystemLogs({ component: ["core", "ui"], severity: "error" }, "t"),
      "/system-logs?component=core&component=ui&severity=error",
    ],
    [
      "dashboard layout of a person",
      (c) => c.getDashboardLayout({ type: "USER", userId: "u1" }),
      "/dashboard-layouts?scopeType=USER&userId=u1&status=PUBLISHED",
    ],
    [
      "family dashboard layout draft",
      (c) => c.getDashboardLayout({ type: "FAMILY" }, "DRAFT"),
      "/dashboard-layouts?scopeType=FAMILY&status=DRAFT",
    ],
    ["calendar event without scope", (c) => c.deleteCalendarEvent("e1"), "/calendar/events/e1"],
    [
      "calendar events with flags",
      (c) => c.listCalendarEvents({ familyOnly: false, dedupeRecurring: true, limit: 5 }),
      "/calendar/events?dedupeRecurring=true&limit=5",
    ],
    [
      "blank as plus, reserved encoded",
      (c) => c.searchWeatherLocations("Bad Tölz&x=1"),
      "/weather/locations/search?q=Bad+T%C3%B6lz%26x%3D1",
    ],
    ["always-sent key stays when empty", (c) => c.searchWeatherLocations(""), "/weather/locations/search?q="],
    [
      "task list visibleAt in UTC with ms",
      (c) => c.listTasks({ visibleAt: new Date(Date.UTC(2025, 0, 2, 3, 4, 5)) }),
      "/tasks?visibleAt=2025-01-02T03%3A04%3A05.000Z",
    ],
    [
      "timetable export version",
      (c) => c.exportTimetableCsv("t1", "v 1", "tok"),
      "/timetables/t1/export.csv?versionId=v+1",
    ],
  ])("%s", async (_name, call, path) => {
    const { api, calls } = client({ body: list });
    await call(api).catch(() => undefined);
    expect(calls[0]!.url).toBe(BASE + path);
  });
});

describe("path parameters", () => {
  it.each<[string, Call, string]>([
    ["slash and dots stay in one segment", (c) => c.getTask("../users"), "/tasks/..%2Fusers"],
    ["query and fragment characters", (c) => c.getCalendar("a?b#c"), "/calendars/a%3Fb%23c"],
    ["two parameters", (c) => c.renamePasskey("u/1", "k 2", "l", "t"), "/users/u%2F1/passkeys/k%202"],
    ["connection id", (c) => c.testIntegration("x/y", "t"), "/integrations/x%2Fy/test"],
  ])("%s", async (_name, call, path) => {
    const { api, calls } = client();
    await call(api).catch(() => undefined);
    expect(calls[0]!.url).toBe(BASE + path);
  });

  it.each(["", ".", ".."])("%j is refused before anything is sent", async (id) => {
    const { api, calls } = client();
    await expect(api.getTask(id)).rejects.toThrow("PELLORA_INVALID_PATH_PARAMETER");
    expect(calls).toHaveLength(0);
  });
});

describe("requests", () => {
  it("sends the JSON content type always and the body as JSON", async () => {
    const { api, calls } = client();
    await api.setKioskRoute("/parents?x=1");
    expect(calls[0]).toEqual({
      url: `${BASE}/kiosk/route`,
      method: "PUT",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ route: "/parents?x=1" }),
    });
    await api.listCalendars().catch(() => undefined);
    expect(calls[1]).toMatchObject({ method: "GET", headers: { "content-type": "application/json" }, body: undefined });
  });

  it.each<[string, Call, unknown]>([
    ["DELETE with a JSON body", (c) => c.discardDashboardDraft({ type: "FAMILY" }), { type: "FAMILY" }],
    ["verify without stars", (c) => c.verifyTask("t1"), {}],
    ["verify with stars", (c) => c.verifyTask("t1", 2), { stars: 2 }],
    [
      "restore of a backup: its path only",
      (c) => c.restoreBackup("backups/b1.json", "t"),
      { filePath: "backups/b1.json" },
    ],
    ["enrollment confirm", (c) => c.confirmFaceEnrollment("e", "t"), { replaceExisting: true }],
    ["passkey registration without type", (c) => c.beginPasskeyRegistration({ userId: "u" }, "t"), { userId: "u" }],
    [
      "google import",
      (c) => c.importGoogleCalendars([{ id: "g" }], "t"),
      { provider: "GOOGLE", calendars: [{ id: "g" }] },
    ],
  ])("%s", async (_name, call, body) => {
    const { api, calls } = client();
    await call(api).catch(() => undefined);
    expect(JSON.parse(calls[0]!.body!)).toEqual(body);
  });

  it("refuses a face threshold outside 0.35-0.92 before sending", async () => {
    const { api, calls } = client();
    await expect(api.updateFaceIdentityThreshold("f", 0.3, "t")).rejects.toBeInstanceOf(ApiValidationError);
    await expect(api.updateFaceIdentityThreshold("f", 0.93, "t")).rejects.toBeInstanceOf(ApiValidationError);
    expect(calls).toHaveLength(0);
  });
});

const H = "x-session-token";

describe("session header groups", () => {
  // [name, call, expected header value or null for "not sent"]
  it.each<[string, Call, string | null]>([
    ["none: profiles", (c) => c.listProfiles(), null],
    ["none: route report", (c) => c.setKioskRoute("/"), null],
    ["none: pin login", (c) => c.loginAccount({ userId: "u" }), null],
    ["required: token", (c) => c.listUsers("abc"), "abc"],
    ["required: empty token still sent", (c) => c.listUsers(""), ""],
    ["required: csv export", (c) => c.exportTimetableCsv("t", "v", ""), ""],
    ["optional: given", (c) => c.completeTask("t", "abc"), "abc"],
    ["optional: empty not sent", (c) => c.completeTask("t", ""), null],
    ["optional: null not sent", (c) => c.completeTask("t", null), null],
    ["optional: absent", (c) => c.getSession(), null],
    ["optional: task creation", (c) => c.createTask({}, "abc"), "abc"],
    ["optional: widget change, empty not sent", (c) => c.updateWidget("w", {}, ""), null],
    ["optional: widget removal, absent", (c) => c.deleteWidget("w"), null],
    ["optional: board, empty not sent", (c) => c.familyDashboard(""), null],
    ["optional: after an absent date", (c) => c.getTimetable("t", undefined, "abc"), "abc"],
    ["optional: personal board, empty not sent", (c) => c.personalDashboard("u", ""), null],
    ["optional: suspensions", (c) => c.listTimetableSuspensions("t", "abc"), "abc"],
    ["optional: catalog, absent", (c) => c.getWidgetCatalog(), null],
  ])("%s", async (_name, call, expected) => {
    const { api, calls } = client();
    await call(api).catch(() => undefined);
    if (expected === null) expect(calls[0]!.headers).not.toHaveProperty(H);
    else expect(calls[0]!.headers[H]).toBe(expected);
  });

  it("health sends no headers at all", async () => {
    const { api, calls } = client();
    await api.health().catch(() => undefined);
    expect(calls[0]!.headers).toEqual({});
  });
});

const profile = {
  id: "u1",
  displayName: "Anna",
  role: "PARENT",
  avatar: null,
  color: null,
  active: true,
  starTotal: 3,
};

describe("result checks", () => {
  it("a profile list whose item has an extra field fails the whole call", async () => {
    const { api } = client({ body: { data: [{ ...profile, extra: 1 }], meta: { count: 1 } } });
    await expect(api.listProfiles()).rejects.toBeInstanceOf(ApiValidationError);
  });

  describe("a dashboard layout is read through its widgets' records", () => {
    const widget = (widgetType: string, settings: object) => sentWidget(widgetType, null, settings);
    const layout = (widgets: object[]) => ({
      data: {
        id: "l1",
        familyId: "f1",
        scope: { type: "FAMILY" },
        status: "PUBLISHED",
        version: 1,
        widgets,
        createdAt: "2026-12-14T08:00:00Z",
        updatedAt: "2026-12-14T08:00:00Z",
        publishedAt: null,
      },
    });

    it.each([
      ["settings that do not match the type", widget("tasks.today", { showCompleted: "x" })],
      ["a type that is not one of the 16", widget("space.station", {})],
    ])("%s fail the whole answer", async (_case, bad) => {
      const { api } = client({ body: layout([widget("tasks.today", {}), bad]) });
      await expect(api.getDashboardLayout({ type: "FAMILY" })).rejects.toBeInstanceOf(ApiValidationError);
    });

    it("a setting the answer lacks takes the record's default", async () => {
      const { api } = client({ body: layout([widget("calendar.agenda", { maxEvents: 3 })]) });
      const [read] = (await api.getDashboardLayout({ type: "FAMILY" })).widgets;
      expect(read?.settings).toEqual({
        calendarIds: [],
        maxEvents: 3,
        showOverdueMinutes: 60,
        days: 7,
        adjustHeight: false,
      });
    });
  });

  it.each([
    ["a field of the wrong kind", { showCompleted: "x" }],
    ["a field the type does not know", { showCompleted: true, colour: "red" }],
  ])("a catalogue whose default settings have %s fails the whole answer", async (_case, defaultSettings) => {
    const entry = (widgetType: string, settings: object) => ({
      widgetType,
      title: "Aufgaben",
      description: "",
      defaultPosition: { x: 0, y: 0, w: 12, h: 4, minW: 1, minH: 2 },
      supportedScopes: ["FAMILY"],
      defaultSettings: settings,
    });
    const { api } = client({
      body: { data: [entry("routines.today", {}), entry("tasks.today", defaultSettings)], meta: { count: 2 } },
    });
    const error = await api.getWidgetCatalog().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiValidationError);
    expect((error as ApiValidationError).message).toMatch(/^data\.1\.defaultSettings\./);
  });

  it("a list envelope without meta fails", async () => {
    const { api } = client({ body: { data: [profile] } });
    await expect(api.listProfiles()).rejects.toThrow(/meta/);
  });

  it("D checks only data and fills defaults", async () => {
    const { api } = client({ body: { data: [{ ...user, unknown: true }] } });
    expect(await api.listUsers("t")).toEqual([
      { ...user, avatar: null, color: null, theme: "SYSTEM", backgroundColor: null, pinConfigured: false },
    ]);
  });

  it("names every failing field", async () => {
    const { api } = client({ body: { data: { ...user, color: "#FFF", permissions: ["root"] } } });
    const error = (await api.updateUser("u1", {}, "t").catch((e: unknown) => e)) as ApiValidationError;
    expect(error).toBeInstanceOf(ApiValidationError);
    expect(error.message).toMatch(/color/);
    expect(error.message).toMatch(/permissions\.0/);
  });

  it.each<[string, Call, unknown, string | null]>([
    [
      "removed as text",
      (c) => c.removeFaceIdentities("u", "t"),
      { data: { removed: "3" } },
      "PELLORA_FACE_REMOVE_INVALID",
    ],
    ["removed as number", (c) => c.removeFaceIdentities("u", "t"), { data: { removed: 3 } }, null],
    ["diagnostics null", (c) => c.systemDiagnostics("t"), { data: null }, "PELLORA_DIAGNOSTICS_INVALID"],
    ["diagnostics as a list passes", (c) => c.systemDiagnostics("t"), { data: [] }, null],
    ["backups not a list", (c) => c.listBackups("t"), { data: {} }, "PELLORA_BACKUPS_INVALID"],
    [
      "auth url without state",
      (c) => c.googleCalendarAuthUrl({ redirectUri: "r" }, "t"),
      { data: { authUrl: "a", redirectUri: "r" } },
      "PELLORA_GOOGLE_AUTH_URL_INVALID",
    ],
    [
      "oauth status not text",
      (c) => c.googleCalendarOAuthStatus("s", "t"),
      { data: { status: 1 } },
      "PELLORA_GOOGLE_OAUTH_STATUS_INVALID",
    ],
    [
      "connect missing name",
      (c) => c.connectGoogleCalendar({ code: "c", redirectUri: "r" }, "t"),
      { data: { accountId: "a", externalAccountId: "e" } },
      "PELLORA_GOOGLE_CONNECT_INVALID",
    ],
  ])("shape check: %s", async (_name, call, body, code) => {
    const { api } = client({ body });
    const outcome = await call(api).then(
      () => null,
      (e: unknown) => (e as Error).message,
    );
    expect(outcome).toBe(code);
  });

  it("audit log returns the checked envelope with its cursor", async () => {
    const entry = {
      id: "a",
      familyId: "f",
      actorUserId: null,
      actorDisplayName: null,
      action: "BACKUP_CREATED",
      entityType: "SYSTEM",
      entityId: null,
      metadata: {},
      createdAt: "2026-03-02T10:00:00+01:00",
    };
    const { api } = client({ body: { data: [entry], meta: { count: 1, nextCursor: "n" }, other: 1 } });
    expect(await api.listAuditLogs({}, "t")).toEqual({ data: [entry], meta: { count: 1, nextCursor: "n" } });
  });
});
