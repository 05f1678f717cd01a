// The system pages: diagnostics, backups, updates, restart and shutdown, sync jobs, logs and the audit log.
import {
  AuditLogEntry,
  type BackupEntry,
  type CoreUpdateInstallStatus,
  type CoreUpdateState,
  listEnvelope,
  pagedEnvelope,
  SyncJob,
  type SystemActionAnswer,
  type SystemDiagnostics,
  SystemLogEntry,
} from "@pellora/contracts";
import type { z } from "zod/mini";

import { type CoreHttp, listData, uncheckedData, wholeBody } from "./http";
import { filterQuery } from "./query";

export interface AuditLogFilters {
  actorUserId?: string;
  entityType?: string;
  actionGroup?: string;
  action?: string;
  from?: string;
  to?: string;
  limit?: number;
  cursor?: string;
}

export interface SystemLogFilters {
  component?: string | readonly string[];
  severity?: string | readonly string[];
  query?: string;
  from?: string;
  to?: string;
  limit?: number;
  cursor?: string;
}

export interface SyncJobFilters {
  status?: string;
  provider?: string;
  entityType?: string;
  operation?: string;
  limit?: number;
}

// These answers are checked only for being an object; the pages read their fields with care.
const diagnostics = uncheckedData<SystemDiagnostics>("PELLORA_DIAGNOSTICS_INVALID");
const updateState = uncheckedData<CoreUpdateState>("PELLORA_UPDATE_STATE_INVALID");
const actionAnswer = (code: string) => uncheckedData<z.output<typeof SystemActionAnswer>>(code);
const installStatus = (code: string) => uncheckedData<CoreUpdateInstallStatus>(code);
const backup = (code: string) => uncheckedData<BackupEntry>(code);

const asList = (value: string | readonly string[] | undefined) => (typeof value === "string" ? [value] : value);

export const systemApi = (http: CoreHttp) => ({
  listAuditLogs: async (filters: AuditLogFilters, token: string) =>
    http.get("/audit-logs", wholeBody(pagedEnvelope(AuditLogEntry)), {
      query: filterQuery(filters, [
        "actorUserId",
        "entityType",
        "actionGroup",
        "action",
        "from",
        "to",
        "limit",
        "cursor",
      ]),
      token,
    }),

  systemDiagnostics: async (token: string) => http.get("/system/diagnostics", diagnostics, { token }),

  /** The backups as the core lists them; the page checks each item itself. */
  listBackups: async (token: string) => http.get("/backup", listData("PELLORA_BACKUPS_INVALID"), { token }),

  createBackup: async (token: string) => http.post("/backup", backup("PELLORA_BACKUP_INVALID"), { token }),

  /** Restores the backup at `filePath`, the path its entry in the list gives. */
  restoreBackup: async (filePath: string, token: string) =>
    http.post("/backup/restore", backup("PELLORA_RESTORE_INVALID"), { body: { filePath }, token }),

  getUpdateState: async (token: string) => http.get("/update/state", updateState, { token }),

  startUpdateInstall: async (token: string) =>
    http.post("/update/install", installStatus("PELLORA_UPDATE_INSTALL_INVALID"), { token }),

  getUpdateInstallStatus: async (token: string) =>
    http.get("/update/install-status", installStatus("PELLORA_UPDATE_STATUS_INVALID"), { token }),

  restartForUpdate: async (token: string) =>
    http.post("/update/restart", actionAnswer("PELLORA_UPDATE_RESTART_INVALID"), { token }),

  restartSystem: async (token: string) =>
    http.post("/settings/restart", actionAnswer("PELLORA_RESTART_INVALID"), { token }),

  shutdownSystem: async (pin: string, token: string) =>
    http.post("/settings/shutdown", actionAnswer("PELLORA_SHUTDOWN_INVALID"), { body: { pin }, token }),

  retryFailedSync: async (token: string) =>
    http.post("/sync/retry-failed", actionAnswer("PELLORA_SYNC_RETRY_INVALID"), { token }),

  listSyncJobs: async (filters: SyncJobFilters, token: string) =>
    http.get("/sync/jobs", wholeBody(listEnvelope(SyncJob)), {
      query: filterQuery(filters, ["status", "provider", "entityType", "operation", "limit"]),
      token,
    }),

  listSystemLogs: async (filters: SystemLogFilters, token: string) =>
    http.get("/system-logs", wholeBody(pagedEnvelope(SystemLogEntry)), {
      query: [
        ["component", asList(filters.component)],
        ["severity", asList(filters.severity)],
        ...filterQuery(filters, ["query", "from", "to", "limit", "cursor"]),
      ],
      token,
    }),
});
