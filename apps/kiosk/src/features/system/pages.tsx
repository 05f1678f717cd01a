// The system pages (system, sync jobs, logs, audit log, hardware) by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const SystemPage = lazyPart(() => import("./SystemPage").then((m) => ({ default: m.SystemPage })));
const SyncJobsPage = lazyPart(() => import("./SyncJobsPage").then((m) => ({ default: m.SyncJobsPage })));
const SystemLogsPage = lazyPart(() => import("./SystemLogsPage").then((m) => ({ default: m.SystemLogsPage })));
const HardwarePage = lazyPart(() => import("./HardwarePage").then((m) => ({ default: m.HardwarePage })));
const AuditLogPage = lazyPart(() => import("./AuditLogPage").then((m) => ({ default: m.AuditLogPage })));

export const systemPages: Record<string, ComponentType> = {
  system: SystemPage,
  "sync-jobs": SyncJobsPage,
  "system-logs": SystemLogsPage,
  "audit-log": AuditLogPage,
  hardware: HardwarePage,
};
