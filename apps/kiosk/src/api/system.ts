// The system pages: diagnostics, backups, updates, restart and shutdown, sync jobs, logs and the audit log.
import { AuditLogEntry, listEnvelope, pagedEnvelope, SyncJob, SystemLogEntry } from "@pellora/contracts";

import { checkRecord, type CoreHttp, requiredToken, requireListData, requireObjectData } from "./http";
import { buildQuery, type QueryPart } from "./query";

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

export const systemApi = (http: CoreHttp) => ({
  async listAuditLogs(filters: AuditLogFilters, token: string) {
    const q = buildQuery([
      ["actorUserId", filters.actorUserId],
      ["entityType", filters.entityType],
      ["actionGroup", filters.actionGroup],
      ["action", filters.action],
      ["from", filters.from],
      ["to", filters.to],
      ["limit", filters.limit],
      ["cursor", filters.cursor],
    ]);
    const raw = await http.request(`/audit-logs${q}`, { headers: requiredToken(token) });
    return checkRecord(pagedEnvelope(AuditLogEntry), raw);
  },

  async systemDiagnostics(token: string) {
    return requireObjectData(
      "PELLORA_DIAGNOSTICS_INVALID",
      await http.request("/system/diagnostics", { headers: requiredToken(token) }),
    );
  },

  async listBackups(token: string) {
    return requireListData("PELLORA_BACKUPS_INVALID", await http.request("/backup", { headers: requiredToken(token) }));
  },

  async createBackup(token: string) {
    return requireObjectData(
      "PELLORA_BACKUP_INVALID",
      await http.request("/backup", { method: "POST", headers: requiredToken(token) }),
    );
  },

  /** Restores a backup; `pin` is the parent's PIN that confirms it. */
  async restoreBackup(filePath: string, token: string, pin?: string) {
    const body = pin === undefined ? { filePath } : { filePath, pin };
    return requireObjectData(
      "PELLORA_RESTORE_INVALID",
      await http.request("/backup/restore", { method: "POST", body, headers: requiredToken(token) }),
    );
  },

  async getUpdateState(token: string) {
    return requireObjectData(
      "PELLORA_UPDATE_STATE_INVALID",
      await http.request("/update/state", { headers: requiredToken(token) }),
    );
  },

  async startUpdateInstall(token: string) {
    return requireObjectData(
      "PELLORA_UPDATE_INSTALL_INVALID",
      await http.request("/update/install", { method: "POST", headers: requiredToken(token) }),
    );
  },

  async getUpdateInstallStatus(token: string) {
    return requireObjectData(
      "PELLORA_UPDATE_STATUS_INVALID",
      await http.request("/update/install-status", { headers: requiredToken(token) }),
    );
  },

  async restartForUpdate(token: string) {
    return requireObjectData(
      "PELLORA_UPDATE_RESTART_INVALID",
      await http.request("/update/restart", { method: "POST", headers: requiredToken(token) }),
    );
  },

  async restartSystem(token: string) {
    return requireObjectData(
      "PELLORA_RESTART_INVALID",
      await http.request("/settings/restart", { method: "POST", headers: requiredToken(token) }),
    );
  },

  async shutdownSystem(pin: string, token: string) {
    return requireObjectData(
      "PELLORA_SHUTDOWN_INVALID",
      await http.request("/settings/shutdown", { method: "POST", body: { pin }, headers: requiredToken(token) }),
    );
  },

  async retryFailedSync(token: string) {
    return requireObjectData(
      "PELLORA_SYNC_RETRY_INVALID",
      await http.request("/sync/retry-failed", { method: "POST", headers: requiredToken(token) }),
    );
  },

  async listSyncJobs(filters: SyncJobFilters, token: string) {
    const q = buildQuery([
      ["status", filters.status],
      ["provider", filters.provider],
      ["entityType", filters.entityType],
      ["operation", filters.operation],
      ["limit", filters.limit],
    ]);
    return checkRecord(listEnvelope(SyncJob), await http.request(`/sync/jobs${q}`, { headers: requiredToken(token) }));
  },

  async listSystemLogs(filters: SystemLogFilters, token: string) {
    const q = buildQuery([
      ["component", typeof filters.component === "string" ? [filters.component] : filters.component],
      ["severity", typeof filters.severity === "string" ? [filters.severity] : filters.severity],
      ["query", filters.query],
      ["from", filters.from],
      ["to", filters.to],
      ["limit", filters.limit],
      ["cursor", filters.cursor],
    ] satisfies QueryPart[]);
    const raw = await http.request(`/system-logs${q}`, { headers: requiredToken(token) });
    return checkRecord(pagedEnvelope(SystemLogEntry), raw);
  },
});
