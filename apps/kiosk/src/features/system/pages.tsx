// The system pages (system, sync jobs, logs, audit log, hardware) by their page key in the route table, each loaded on first use.
import { type ComponentType, lazy } from "react";

const SystemPage = lazy(() => import("./SystemPage").then((m) => ({ default: m.SystemPage })));
const SyncJobsPage = lazy(() => import("./SyncJobsPage").then((m) => ({ default: m.SyncJobsPage })));
const SystemLogsPage = lazy(() => import("./SystemLogsPage").then((m) => ({ default: m.SystemLogsPage })));
const HardwarePage = lazy(() => import("./HardwarePage").then((m) => ({ default: m.HardwarePage })));
const AuditLogPage = lazy(() => import("./AuditLogPage").then((m) => ({ default: m.AuditLogPage })));

export const systemPages: Record<string, ComponentType> = {
  system: SystemPage,
  "sync-jobs": SyncJobsPage,
  "system-logs": SystemLogsPage,
  "audit-log": AuditLogPage,
  hardware: HardwarePage,
};
