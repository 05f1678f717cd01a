// Records of the system pages: diagnostics, the core's update and backups, sync jobs and the
// programs' log records.
import { z } from "zod/mini";

import { DateTime, Id, wholeNumber } from "./blocks";

export const SYNC_JOB_STATUSES = ["PENDING", "RUNNING", "RETRY_WAIT", "DONE", "FAILED"] as const;
export const SyncJobStatus = z.enum(SYNC_JOB_STATUSES);
export type SyncJobStatus = z.infer<typeof SyncJobStatus>;

export const SYNC_JOB_OPERATIONS = ["CREATE", "UPDATE", "DELETE", "SYNC", "UPDATE_SERIES", "DELETE_SERIES"] as const;
export const SyncJobOperation = z.enum(SYNC_JOB_OPERATIONS);
export type SyncJobOperation = z.infer<typeof SyncJobOperation>;

export const SYNC_ERROR_CATEGORIES = [
  "AUTH_ERROR",
  "PERMISSION_ERROR",
  "RATE_LIMITED",
  "NOT_FOUND",
  "CONFLICT",
  "NETWORK_ERROR",
  "PROVIDER_ERROR",
  "VALIDATION_ERROR",
] as const;

/** A date-time text that may carry an offset, or null. */
const optionalMoment = z.nullable(DateTime);

export const SyncJob = z.object({
  id: Id,
  familyId: Id,
  provider: Id,
  entityType: Id,
  entityId: Id,
  entityName: z.nullable(z.string()),
  operation: SyncJobOperation,
  payloadJson: z.nullable(z.string()),
  status: SyncJobStatus,
  attempts: wholeNumber(0),
  startedAt: optionalMoment,
  completedAt: optionalMoment,
  nextRetryAt: optionalMoment,
  errorCategory: z.nullable(z.enum(SYNC_ERROR_CATEGORIES)),
  lastError: z.nullable(z.string()),
  createdAt: DateTime,
  updatedAt: DateTime,
});
export type SyncJob = z.infer<typeof SyncJob>;

/** The filter of the sync job list, as its query sends it. */
export const SyncJobQuery = z.object({
  status: z.optional(SyncJobStatus),
  provider: z.optional(z.string().check(z.trim(), z.minLength(1))),
  entityType: z.optional(z.string().check(z.trim(), z.minLength(1))),
  operation: z.optional(SyncJobOperation),
  limit: z.optional(z.coerce.number().check(z.int(), z.minimum(1), z.maximum(100))),
});

export const LOG_COMPONENTS = ["supervisor", "core", "agent", "vision", "ui"] as const;
export const LogComponent = z.enum(LOG_COMPONENTS);
export type LogComponent = z.infer<typeof LogComponent>;

export const LOG_SEVERITIES = ["debug", "info", "warn", "error"] as const;
export const LogSeverity = z.enum(LOG_SEVERITIES);
export type LogSeverity = z.infer<typeof LogSeverity>;

/** One log record of a program of the installation, in the form the supervisor writes, with an id. */
export const SystemLogEntry = z.object({
  id: Id,
  timestamp: DateTime,
  component: LogComponent,
  stream: z.enum(["stdout", "stderr", "file"]),
  severity: LogSeverity,
  message: z.string(),
  fields: z._default(z.record(z.string(), z.unknown()), {}),
  runtimeInstanceId: z._default(z.nullable(z.string()), null),
  pid: z._default(z.nullable(z.number().check(z.int(), z.positive())), null),
});
export type SystemLogEntry = z.infer<typeof SystemLogEntry>;

const SyncStatusCounts = z.object({
  PENDING: wholeNumber(0),
  RUNNING: wholeNumber(0),
  RETRY_WAIT: wholeNumber(0),
  DONE: wholeNumber(0),
  FAILED: wholeNumber(0),
});

/** The core's diagnostics: connection, sync queue and live events. */
export const SystemDiagnostics = z.object({
  connectivity: z.enum(["ONLINE", "OFFLINE", "DEGRADED"]),
  pendingSyncCount: wholeNumber(0),
  runningSyncCount: wholeNumber(0),
  failedSyncCount: wholeNumber(0),
  sync: z.object({
    statusCounts: SyncStatusCounts,
    providerCounts: z.record(z.string(), wholeNumber(0)),
    oldestOpenJob: z.nullable(SyncJob),
    latestFailedJob: z.nullable(SyncJob),
    nextRetryAt: optionalMoment,
  }),
  events: z.object({
    websocket: z.object({
      connectedClients: wholeNumber(0),
      lastBroadcastEventName: z.nullable(z.string()),
      lastBroadcastClientCount: wholeNumber(0),
    }),
    bus: z.object({
      recent: z.array(z.object({ name: z.string(), receivedAt: DateTime, payloadSummary: z.string() })),
    }),
  }),
});
export type SystemDiagnostics = z.infer<typeof SystemDiagnostics>;

/** The core's own update: configured source, versions and a staged version waiting for a restart. */
export const CoreUpdateState = z.object({
  configured: z.boolean(),
  updateAvailable: z.boolean(),
  currentVersion: z.string(),
  latestVersion: z.nullable(z.string()),
  restartRequired: z.boolean(),
});
export type CoreUpdateState = z.infer<typeof CoreUpdateState>;

/** Where a running install of the core's update stands. */
export const CoreUpdateInstallStatus = z.object({
  phase: z.string(),
  phaseText: z.string(),
  targetVersion: z.nullable(z.string()),
  restartRequired: z.boolean(),
  error: z.nullable(z.string()),
});
export type CoreUpdateInstallStatus = z.infer<typeof CoreUpdateInstallStatus>;

/** The install phases after which nothing runs any more. */
export const FINAL_UPDATE_PHASES = ["idle", "staged", "failed"] as const;

export const BackupEntry = z.object({
  fileName: z.string(),
  filePath: z.string(),
  createdAt: DateTime,
});
export type BackupEntry = z.infer<typeof BackupEntry>;

/** A restore names the backup by the core's path, as its entry in the list gives it. */
export const BackupRestoreInput = z.object({ filePath: z.string().check(z.minLength(1)) });
export const ShutdownInput = z.object({ pin: z.string() });

/** What a restart, shutdown, backup or retry request answers: that it was accepted, and a word on it. */
export const SystemActionAnswer = z.looseObject({ accepted: z.boolean(), message: z.string() });
