// Demo data of the system pages: a sync queue with a failure, an audit trail of the last days,
// log records of the programs and an update waiting on the release service.
import type { AuditLogEntry, SyncJob, SystemLogEntry } from "@pellora/contracts";

import type { DemoPeople } from "./people";

export interface SystemSeed {
  familyId: string;
  syncJobs: SyncJob[];
  audit: AuditLogEntry[];
  logs: SystemLogEntry[];
  currentVersion: string;
  latestVersion: string | null;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

export function demoSystem(people: DemoPeople, now: Date = new Date()): SystemSeed {
  const familyId = people.family.id;
  const at = (msAgo: number) => new Date(now.getTime() - msAgo).toISOString();
  const ahead = (ms: number) => new Date(now.getTime() + ms).toISOString();

  const job = (id: string, patch: Partial<SyncJob>): SyncJob => ({
    id,
    familyId,
    provider: "GOOGLE",
    entityType: "CALENDAR_EVENT",
    entityId: `event-${id}`,
    entityName: null,
    operation: "UPDATE",
    payloadJson: null,
    status: "DONE",
    attempts: 1,
    startedAt: at(3 * HOUR),
    completedAt: at(3 * HOUR - 2000),
    nextRetryAt: null,
    errorCategory: null,
    lastError: null,
    createdAt: at(3 * HOUR + MINUTE),
    updatedAt: at(3 * HOUR - 2000),
    ...patch,
  });
  const syncJobs: SyncJob[] = [
    job("sync-1", { entityName: "Elternabend", operation: "CREATE", payloadJson: '{"title":"Elternabend"}' }),
    job("sync-2", {
      entityType: "CALENDAR",
      entityId: "cal-family",
      entityName: "Familie",
      operation: "SYNC",
      status: "FAILED",
      attempts: 5,
      startedAt: at(40 * MINUTE),
      completedAt: at(40 * MINUTE - 1500),
      errorCategory: "AUTH_ERROR",
      lastError: "Google hat den Zugriff abgelehnt (invalid_grant).\nDas Konto muss neu verbunden werden.",
      createdAt: at(5 * HOUR),
      updatedAt: at(40 * MINUTE),
    }),
    job("sync-3", {
      entityName: "Schwimmen",
      status: "RETRY_WAIT",
      attempts: 2,
      startedAt: at(10 * MINUTE),
      completedAt: at(10 * MINUTE - 800),
      nextRetryAt: ahead(20 * MINUTE),
      errorCategory: "RATE_LIMITED",
      lastError: "Zu viele Anfragen an Google (429).",
      createdAt: at(2 * HOUR),
      updatedAt: at(10 * MINUTE),
    }),
    job("sync-4", {
      provider: "LMSCLOUD",
      entityType: "LMSCLOUD_ACCOUNT",
      entityId: "lib-mia",
      entityName: "Stadtbücherei Mia",
      operation: "SYNC",
      status: "PENDING",
      attempts: 0,
      startedAt: null,
      completedAt: null,
      createdAt: at(25 * MINUTE),
      updatedAt: at(25 * MINUTE),
    }),
    job("sync-5", { entityName: "Zahnarzt", operation: "DELETE", createdAt: at(26 * HOUR), updatedAt: at(26 * HOUR) }),
  ];

  const anna = people.members.find((m) => m.user.id === "user-anna")?.user;
  const ben = people.members.find((m) => m.user.id === "user-ben")?.user;
  let serial = 0;
  const entry = (
    msAgo: number,
    actor: { id: string; displayName: string } | null | undefined,
    action: AuditLogEntry["action"],
    entityType: AuditLogEntry["entityType"],
    entityId: string | null,
    metadata: Record<string, unknown> = {},
  ): AuditLogEntry => ({
    id: `audit-seed-${String(++serial).padStart(3, "0")}`,
    familyId,
    actorUserId: actor?.id ?? null,
    actorDisplayName: actor?.displayName ?? null,
    action,
    entityType,
    entityId,
    metadata,
    createdAt: at(msAgo),
  });
  const audit: AuditLogEntry[] = [
    entry(20 * MINUTE, anna, "TASK_STARS_AWARDED", "TASK", "task-1", { targetDisplayName: "Mia", stars: 3 }),
    entry(35 * MINUTE, ben, "TASK_CREATED", "TASK", "task-2", { title: "Zimmer aufräumen" }),
    entry(40 * MINUTE, null, "SYNC_MANUAL_RETRY", "SYNC_JOB", null, { retried: 2 }),
    entry(2 * HOUR, anna, "PARENT_LOGIN_SUCCEEDED", "USER", "user-anna"),
    entry(3 * HOUR, null, "PARENT_LOGIN_FAILED", "USER", "user-ben"),
    entry(5 * HOUR, anna, "USER_UPDATED", "USER", "user-tom", {
      targetDisplayName: "Tom",
      pinChanged: true,
      changedFields: ["displayName", "color"],
    }),
    entry(26 * HOUR, anna, "WIDGET_ADDED", "WIDGET", "w-weather", { widgetType: "weather.current", boardId: "family" }),
    entry(28 * HOUR, null, "BACKUP_CREATED", "SYSTEM", "backups/nightly.json"),
    entry(2 * 24 * HOUR, ben, "CALENDAR_EVENT_CREATED", "CALENDAR_EVENT", "ev-1", { title: "Elternabend" }),
    entry(3 * 24 * HOUR, anna, "TIMETABLE_IMPORTED", "TIMETABLE", "tt-mia", { title: "Schule" }),
    entry(4 * 24 * HOUR, anna, "NOTE_CREATED", "NOTE_BOARD_ITEM", "note-1", { title: "Milch kaufen" }),
    entry(5 * 24 * HOUR, anna, "FACE_IDENTITY_ENROLLED", "FACE_IDENTITY", "face-mia", { targetDisplayName: "Mia" }),
    entry(12 * 24 * HOUR, anna, "USER_CREATED", "USER", "user-tom", { targetDisplayName: "Tom" }),
    entry(20 * 24 * HOUR, null, "VISION_ENABLED", "SYSTEM", null),
  ];
  // Further routine entries of the last week, so the log has more than one page.
  for (let i = 0; i < 60; i++) {
    audit.push(
      entry(6 * HOUR + i * 2 * HOUR, i % 2 === 0 ? ben : anna, "TASK_COMPLETED", "TASK", `task-r${i}`, {
        title: `Hausarbeit ${i + 1}`,
      }),
    );
  }

  const log = (
    id: number,
    msAgo: number,
    component: SystemLogEntry["component"],
    severity: SystemLogEntry["severity"],
    message: string,
    fields: Record<string, unknown> = {},
  ): SystemLogEntry => ({
    id: `demo.log.jsonl:${id}`,
    timestamp: at(msAgo).replace("Z", "+00:00"),
    component,
    stream: severity === "error" ? "stderr" : "stdout",
    severity,
    message,
    fields,
    runtimeInstanceId: "demo-run",
    pid: component === "supervisor" ? 4100 : 4100 + id,
  });
  const logs: SystemLogEntry[] = [
    log(1, 50 * MINUTE, "supervisor", "info", "pellora-supervisor starting", { version: "0.6.7" }),
    log(2, 49 * MINUTE, "supervisor", "info", "core ready", { httpUrl: "http://127.0.0.1:43120" }),
    log(3, 48 * MINUTE, "vision", "warn", "face model missing, running degraded", { modelPack: "buffalo_m" }),
    log(4, 47 * MINUTE, "ui", "info", "kiosk window shown"),
    log(5, 40 * MINUTE, "core", "error", "sync job failed", { jobId: "sync-2", provider: "GOOGLE" }),
    log(6, 30 * MINUTE, "core", "debug", "websocket client connected"),
    log(7, 10 * MINUTE, "vision", "info", "camera opened", { provider: "mock" }),
  ];

  return { familyId, syncJobs, audit, logs, currentVersion: "1.4.2", latestVersion: "1.5.0" };
}
