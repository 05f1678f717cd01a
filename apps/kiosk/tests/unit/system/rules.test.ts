import type { AuditLogEntry, SyncJob } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import { PelloraApiError } from "../../../src/api/errors";
import { auditDetailLine, auditFilter, auditMatches } from "../../../src/features/system/AuditLogPage";
import {
  clampSyncLimit,
  describeRuntimeError,
  describeServiceStatus,
  describeShutdownError,
  formatDateTime,
  jobLine,
  rangeStart,
  shortError,
  visibleText,
} from "../../../src/features/system/format";
import { motionAreaText } from "../../../src/features/system/HardwarePage";
import { entityTypeSuggestions, withText } from "../../../src/features/system/SyncJobsPage";
import { logFilter } from "../../../src/features/system/SystemLogsPage";
import { systemRightsOf } from "../../../src/features/system/useSystemRights";
import { zonedDate } from "../../../src/lib/zonedTime";

describe("service lines", () => {
  it.each([
    [undefined, "-"],
    [{ pid: null, status: "STOPPED", restartCount: 0 }, "Nicht konfiguriert"],
    [{ status: "STOPPED", restartCount: 0 }, "Nicht konfiguriert"],
    [{ pid: 7, status: "STOPPED", restartCount: 0 }, "STOPPED"],
    [{ pid: 7, status: "FAILED", restartCount: 5 }, "FAILED, 5 Neustarts"],
    [{ pid: null, status: "STOPPED", restartCount: 2 }, "STOPPED, 2 Neustarts"],
    [{ pid: 7, status: "RUNNING" }, "RUNNING"],
  ])("%j gives %s", (service, line) => expect(describeServiceStatus(service)).toBe(line));
});

describe("refused restarts and shutdowns for the family", () => {
  it.each([
    [
      new PelloraApiError(
        "RUNTIME_SUPERVISOR_NOT_AVAILABLE: Kein Supervisor.",
        409,
        "RUNTIME_SUPERVISOR_NOT_AVAILABLE",
        null,
      ),
      { text: "Die Anwendung läuft nicht unter dem Supervisor.", code: "RUNTIME_SUPERVISOR_NOT_AVAILABLE" },
    ],
    [
      new PelloraApiError("FORBIDDEN: Dafür fehlt das Recht.", 403, "FORBIDDEN", null),
      { text: "Dafür fehlt das Recht.", code: "FORBIDDEN" },
    ],
    [
      new PelloraApiError("PELLORA_API_502", 502, "HTTP_502", null),
      { text: "Der Core hat die Anfrage abgelehnt.", code: null },
    ],
    [new TypeError("Failed to fetch"), { text: "Der Core ist nicht erreichbar.", code: null }],
  ])("%s", (error, shown) => expect(describeRuntimeError(error)).toEqual(shown));
});

describe("refused shutdowns", () => {
  const api = (message: string, code = "FORBIDDEN") => new PelloraApiError(message, 403, code, null);
  it.each([
    [api("RUNTIME_SUPERVISOR_NOT_AVAILABLE: Kein Supervisor."), "Die Anwendung läuft nicht unter dem Supervisor."],
    [api("RUNTIME_SHUTDOWN_PIN_INVALID: falsch"), "PIN falsch."],
    [api("Die PIN ist falsch.", "RUNTIME_SHUTDOWN_PIN_INVALID"), "PIN falsch."],
    [api("x RUNTIME_SHUTDOWN_PERMISSION_REQUIRED"), "Dieses Elternkonto darf die Anwendung nicht beenden."],
    [api("Der Supervisor ist beschäftigt."), "Der Supervisor ist beschäftigt."],
    ["RUNTIME_SHUTDOWN_PIN_INVALID", "PIN falsch."],
    // Nothing a family could read: the German line instead.
    [new Error("PELLORA_SHUTDOWN_INVALID"), "Der Core hat die Anfrage abgelehnt."],
    [new TypeError("Failed to fetch"), "Der Core ist nicht erreichbar."],
    [42, "Der Core hat die Anfrage abgelehnt."],
  ])("%s shows %s", (error, shown) => expect(describeShutdownError(error)).toBe(shown));
});

describe("texts of jobs and errors", () => {
  it.each([
    [null, "-"],
    [{ provider: "GOOGLE", entityName: "Familie", entityId: "c1", status: "FAILED" }, "GOOGLE · Familie · FAILED"],
    [{ provider: "GOOGLE", entityName: null, entityId: "c1", status: "PENDING" }, "GOOGLE · c1 · PENDING"],
  ])("job line of %j", (job, line) => expect(jobLine(job)).toBe(line));

  const long = "a".repeat(300);
  it.each([
    ["eins\nzwei\ndrei", "eins"],
    ["eins\r\nzwei", "eins"],
    [long, `${"a".repeat(240)}…`],
    ["a".repeat(240), "a".repeat(240)],
    ["", ""],
  ])("short form of %j", (text, short) => expect(shortError(text)).toBe(short));

  it.each([
    [null, "-"],
    [undefined, "-"],
    ["morgen", "morgen"],
    // Without an offset the text is read in the local zone, whatever the machine's zone is.
    ["2026-03-02T09:05:00", "02.03.26, 09:05"],
  ])("date and time of %j", (text, shown) => expect(formatDateTime(text)).toBe(shown));

  it("shows control characters as escapes, a long text whole and a huge one cut with its length", () => {
    expect(visibleText("a\u001b[31mb\u0007\tc\nd\u007f")).toBe("a\\u001b[31mb\\u0007\tc\nd\\u007f");
    const long = `${"Stapel ".repeat(14_000)}\u0007Ende`;
    expect(visibleText(long)).toBe(`${"Stapel ".repeat(14_000)}\\u0007Ende`);
    const huge = "x".repeat(1 << 20);
    expect(visibleText(huge)).toBe(`${"x".repeat(100_000)} … (1.048.576 Zeichen)`);
  });
});

describe("filters", () => {
  it.each([
    ["", 1],
    ["0", 1],
    ["250", 100],
    ["7.9", 7],
    ["-3", 1],
    ["abc", 50],
    ["Infinity", 50],
    ["42", 42],
  ])("sync limit field %j gives %d", (text, limit) => expect(clampSyncLimit(text)).toBe(limit));

  it.each([
    [{ limit: 50 }, "provider", "  google ", { limit: 50, provider: "google" }],
    [{ limit: 50, provider: "google" }, "provider", "  ", { limit: 50 }],
    [{ limit: 50 }, "entityType", "CALENDAR", { limit: 50, entityType: "CALENDAR" }],
  ] as const)("%j with %s %j", (filter, key, text, result) => expect(withText(filter, key, text)).toEqual(result));

  it("suggests the known entity types and the loaded jobs' ones, once each, sorted", () => {
    const jobs = [{ entityType: "TASK" }, { entityType: "CALENDAR" }, { entityType: "" }] as SyncJob[];
    expect(entityTypeSuggestions(jobs)).toEqual(["CALENDAR", "CALENDAR_EVENT", "LMSCLOUD_ACCOUNT", "TASK"]);
  });

  // A fixed moment: Tuesday 2026-03-03, 14:30:15.250 on the family's clock.
  const at = (y: number, m: number, d: number) => new Date(zonedDate(y, m, d, 14, 30).getTime() + 15_250);
  const now = at(2026, 2, 3);
  const midnight = zonedDate(2026, 2, 3).toISOString();
  it.each([
    ["1H", new Date(now.getTime() - 3_600_000).toISOString()],
    ["TODAY", midnight],
    ["7D", at(2026, 1, 24).toISOString()],
    ["30D", at(2026, 1, 1).toISOString()],
    ["ALL", undefined],
  ] as const)("range %s starts at %s", (range, from) => expect(rangeStart(range, now)).toBe(from));

  it.each([
    [
      { range: "TODAY", component: "", severity: "", search: "" },
      { from: midnight, limit: 200 },
    ],
    [
      { range: "ALL", component: "vision", severity: "error", search: "" },
      { component: "vision", severity: "error", limit: 200 },
    ],
    [{ range: "ALL", component: "", severity: "", search: "   " }, { limit: 200 }],
    [
      { range: "ALL", component: "", severity: "", search: " kamera " },
      { query: "kamera", limit: 200 },
    ],
  ] as const)("log choices %j send %j", (choices, filter) => expect(logFilter(choices, now)).toEqual(filter));

  it.each([
    [
      { range: "7D", group: "", person: "" },
      { from: at(2026, 1, 24).toISOString(), limit: 50 },
    ],
    [
      { range: "ALL", group: "", person: "SYSTEM" },
      { actorUserId: "SYSTEM", limit: 50 },
    ],
    [
      { range: "ALL", group: "AUTH", person: "user-ben" },
      { actionGroup: "AUTH", actorUserId: "user-ben", limit: 50 },
    ],
  ] as const)("audit choices %j send %j", (choices, filter) => expect(auditFilter(choices, now)).toEqual(filter));
});

describe("audit entries", () => {
  const entry = (patch: Partial<AuditLogEntry>): AuditLogEntry => ({
    id: "a1",
    familyId: "f",
    actorUserId: "user-anna",
    actorDisplayName: "Anna",
    action: "TASK_CREATED",
    entityType: "TASK",
    entityId: "task-9",
    metadata: {},
    createdAt: "2026-03-02T10:00:00Z",
    ...patch,
  });

  it.each([
    [{ stars: 3, targetDisplayName: "Mia" }, "Mia · 3 Sterne"],
    [{ pinChanged: false }, "task-9"],
    [{ pinChanged: true, changedFields: ["displayName", "color"] }, "PIN geändert · Felder: displayName, color"],
    [{ title: "", widgetType: "weather.current", boardId: "family" }, "weather.current · Board family"],
    [{ retried: 0 }, "0 Sync Jobs"],
    [{ changedFields: [] }, "task-9"],
    [{ stars: "3" }, "task-9"],
  ])("metadata %j gives %s", (metadata, line) => expect(auditDetailLine(entry({ metadata }))).toBe(line));

  it("an entry without details and without a record id has an empty line", () => {
    expect(auditDetailLine(entry({ entityId: null }))).toBe("");
  });

  it.each([
    ["", entry({}), true],
    ["sterne", entry({ metadata: { stars: 2 } }), true],
    ["sterne", entry({ action: "TASK_STARS_AWARDED" }), true],
    ["STERNE", entry({ action: "TASK_STARS_AWARDED" }), true],
    ["system", entry({ actorUserId: null, actorDisplayName: null }), true],
    ["aufgabe", entry({ action: "NOTE_CREATED", entityType: "TASK" }), true],
    ["ben", entry({}), false],
    ["pin falsch", entry({ action: "PARENT_LOGIN_FAILED", entityType: "USER" }), true],
  ])("search %j in %j: %s", (search, e, hit) => expect(auditMatches(e, search)).toBe(hit));
});

describe("rights of the system page", () => {
  it.each([
    [["admin"], { maySync: true, mayBackUp: true, mayUpdate: true, mayShutDown: false, mayRestart: false }],
    [
      ["admin.runtimeRestart"],
      { maySync: false, mayBackUp: false, mayUpdate: false, mayShutDown: false, mayRestart: true },
    ],
    [
      ["admin.runtimeShutdown", "admin.sync"],
      { maySync: true, mayBackUp: false, mayUpdate: false, mayShutDown: true, mayRestart: false },
    ],
    [
      ["admin.backup", "admin.update"],
      { maySync: false, mayBackUp: true, mayUpdate: true, mayShutDown: false, mayRestart: false },
    ],
    [[], { maySync: false, mayBackUp: false, mayUpdate: false, mayShutDown: false, mayRestart: false }],
  ])("%j", (permissions, rights) => expect(systemRightsOf(permissions)).toEqual(rights));
});

describe("motion area", () => {
  it.each([
    [0.046, "5%"],
    [0, "0%"],
    [1, "100%"],
    [null, "-"],
    [undefined, "-"],
    [Number.NaN, "-"],
  ])("%s shows %s", (area, text) => expect(motionAreaText(area)).toBe(text));
});
