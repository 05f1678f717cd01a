// The system pages: diagnostics, the core's update, backups, restart and shutdown requests, the
// sync queue, the system log and the audit log, each behind the right it needs.
import {
  AuditAction,
  AuditActionGroup,
  AuditEntityType,
  AuditLogEntry,
  BackupEntry,
  BackupRestoreInput,
  CoreUpdateInstallStatus,
  CoreUpdateState,
  DateTime,
  listEnvelope,
  LogComponent,
  LogSeverity,
  pagedEnvelope,
  type PermissionName,
  ShutdownInput,
  singleEnvelope,
  SyncJob,
  SyncJobQuery,
  SystemActionAnswer,
  SystemDiagnostics,
  SystemLogEntry,
} from "@pellora/contracts";
import { z } from "zod/mini";

import { pinMatches } from "../pinCheck";
import { requireParent, requireParentWith } from "../rights";
import { ApiFailure, parseBody, type Route } from "../router";
import type { DemoMember } from "../seed";
import type { ApiState, Session } from "../state";
import { listLogs } from "../system/logs";
import { announce } from "./members";

const actorOf = (member: DemoMember) => ({ id: member.user.id, displayName: member.user.displayName });

/** The query as an object of its keys (the repeated ones as lists), checked against `schema`. */
function parseQuery<T extends z.ZodMiniType>(schema: T, query: URLSearchParams, repeated: readonly string[] = []) {
  const raw: Record<string, unknown> = {};
  for (const key of new Set(query.keys())) {
    raw[key] = repeated.includes(key) ? query.getAll(key) : query.get(key);
  }
  return parseBody(schema, raw);
}

const cursor = z.optional(z.string().check(z.minLength(1)));

const LogQuerySchema = z.object({
  component: z._default(z.array(LogComponent), []),
  severity: z._default(z.array(LogSeverity), []),
  query: z.optional(z.string().check(z.trim(), z.minLength(1))),
  from: z.optional(DateTime),
  to: z.optional(DateTime),
  limit: z._default(z.coerce.number().check(z.int(), z.minimum(1), z.maximum(1000)), 200),
  cursor,
});

const AuditQuerySchema = z.object({
  actorUserId: z.optional(z.string().check(z.minLength(1))),
  entityType: z.optional(AuditEntityType),
  actionGroup: z.optional(AuditActionGroup),
  action: z.optional(AuditAction),
  from: z.optional(DateTime),
  to: z.optional(DateTime),
  limit: z._default(z.coerce.number().check(z.int(), z.minimum(1), z.maximum(200)), 50),
  cursor,
});

const wait = (ms: number) => new Promise((done) => setTimeout(done, ms));

/**
 * Checks the PIN a parent typed to confirm a grave step, with the same waits after repeated
 * failures as the sign-in; answers `code` in the message when it is wrong.
 */
function confirmPin(state: ApiState, member: DemoMember, pin: string | undefined, code: string): void {
  const waitMs = state.pinThrottle.waitFor(member.user.id);
  if (waitMs > 0) {
    const seconds = Math.ceil(waitMs / 1000);
    throw new ApiFailure(429, "TOO_MANY_ATTEMPTS", `Zu viele falsche PINs. Bitte in ${seconds} s erneut versuchen.`);
  }
  const ok = member.pin !== null && pinMatches(member.pin, pin);
  state.pinThrottle.record(member.user.id, ok);
  if (!ok) throw new ApiFailure(403, code, `${code}: Die PIN ist falsch.`);
}

/** Requires a parent who holds `permission` itself: for restart and shutdown, `admin` is not enough. */
function requireExactly(state: ApiState, session: Session | null, permission: PermissionName, code: string) {
  const member = requireParent(state, session);
  if (!member.user.permissions.includes(permission)) {
    throw new ApiFailure(403, code, `${code}: Dafür fehlt das Recht „${permission}“.`);
  }
  return member;
}

const accepted = (message: string) => ({ data: { accepted: true, message } });

export const systemRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/system\/diagnostics$/,
    token: "required",
    schema: singleEnvelope(SystemDiagnostics),
    handle: ({ session, state }) => {
      requireParentWith(state, session, ["admin.sync"]);
      return { data: state.system.diagnostics() };
    },
  },
  {
    method: "POST",
    pattern: /^\/sync\/retry-failed$/,
    token: "required",
    schema: singleEnvelope(z.extend(SystemActionAnswer, { retried: z.number().check(z.int(), z.minimum(0)) })),
    handle: ({ session, state }) => {
      const member = requireParentWith(state, session, ["admin.sync"]);
      const retried = state.system.retryFailed();
      state.system.audit.record(state.data.family.id, actorOf(member), "SYNC_MANUAL_RETRY", "SYNC_JOB", null, {
        retried,
      });
      announce(state, "sync.retried", session, { retried });
      return { data: { accepted: true, message: `${retried} Sync-Jobs werden erneut versucht.`, retried } };
    },
  },
  {
    method: "GET",
    pattern: /^\/sync\/jobs$/,
    token: "required",
    schema: listEnvelope(SyncJob),
    handle: ({ query, session, state }) => {
      requireParentWith(state, session, ["admin.sync"]);
      const filter = parseQuery(SyncJobQuery, query);
      const data = [...state.system.syncJobs]
        .filter(
          (j) =>
            (filter.status === undefined || j.status === filter.status) &&
            (filter.provider === undefined || j.provider.toUpperCase() === filter.provider.toUpperCase()) &&
            (filter.entityType === undefined || j.entityType.toUpperCase() === filter.entityType.toUpperCase()) &&
            (filter.operation === undefined || j.operation === filter.operation),
        )
        .sort((a, b) => Date.parse(b.updatedAt) - Date.parse(a.updatedAt))
        .slice(0, filter.limit ?? 50);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/update\/state$/,
    token: "required",
    schema: singleEnvelope(CoreUpdateState),
    handle: ({ session, state }) => {
      requireParentWith(state, session, ["admin.update"]);
      return { data: state.system.updateState() };
    },
  },
  {
    method: "GET",
    pattern: /^\/update\/install-status$/,
    token: "required",
    schema: singleEnvelope(CoreUpdateInstallStatus),
    handle: ({ session, state }) => {
      requireParentWith(state, session, ["admin.update"]);
      return { data: state.system.installStatus() };
    },
  },
  {
    method: "POST",
    pattern: /^\/update\/install$/,
    token: "required",
    schema: singleEnvelope(CoreUpdateInstallStatus),
    handle: ({ session, state }) => {
      const member = requireParentWith(state, session, ["admin.update"]);
      if (!state.system.startInstall()) {
        throw new ApiFailure(409, "UPDATE_NOT_AVAILABLE", "Es gibt kein Update, das installiert werden kann.");
      }
      // The install begins with a backup of the family data.
      const backup = state.system.createBackup(state.data);
      state.system.audit.record(state.data.family.id, actorOf(member), "BACKUP_CREATED", "SYSTEM", backup.filePath);
      return { data: state.system.installStatus() };
    },
  },
  {
    method: "POST",
    pattern: /^\/update\/restart$/,
    token: "required",
    schema: singleEnvelope(SystemActionAnswer),
    handle: ({ session, state }) => {
      const member = requireParentWith(state, session, ["admin.update"]);
      if (!state.system.restartIntoStaged()) {
        throw new ApiFailure(409, "UPDATE_NOT_STAGED", "Es wartet keine neue Version auf den Neustart.");
      }
      state.system.audit.record(state.data.family.id, actorOf(member), "RUNTIME_RESTART_REQUESTED", "SYSTEM", null, {
        title: `Version ${state.system.updateState().currentVersion}`,
      });
      return accepted("Die neue Version ist aktiv.");
    },
  },
  {
    method: "GET",
    pattern: /^\/backup$/,
    token: "required",
    schema: z.object({ data: z.array(BackupEntry) }),
    handle: ({ session, state }) => {
      requireParentWith(state, session, ["admin.backup"]);
      return { data: state.system.listBackups() };
    },
  },
  {
    method: "POST",
    pattern: /^\/backup$/,
    token: "required",
    schema: singleEnvelope(BackupEntry),
    handle: async ({ session, state }) => {
      const member = requireParentWith(state, session, ["admin.backup"]);
      await wait(state.system.options.backupMs);
      const entry = state.system.createBackup(state.data);
      state.system.audit.record(state.data.family.id, actorOf(member), "BACKUP_CREATED", "SYSTEM", entry.filePath);
      announce(state, "backup.created", session, { fileName: entry.fileName });
      return { data: entry };
    },
  },
  {
    method: "POST",
    pattern: /^\/backup\/restore$/,
    token: "required",
    schema: singleEnvelope(BackupEntry),
    handle: async ({ body, session, state }) => {
      const member = requireParentWith(state, session, ["admin.backup"]);
      const input = parseBody(BackupRestoreInput, body);
      await wait(state.system.options.backupMs);
      const entry = state.system.restoreBackup(input.filePath, state.data);
      if (!entry) throw new ApiFailure(404, "NOT_FOUND", "Dieses Backup gibt es nicht.");
      state.system.audit.record(state.data.family.id, actorOf(member), "BACKUP_RESTORED", "SYSTEM", entry.filePath);
      announce(state, "backup.restored", session, { fileName: entry.fileName });
      return { data: entry };
    },
  },
  {
    method: "POST",
    pattern: /^\/settings\/restart$/,
    token: "required",
    schema: singleEnvelope(SystemActionAnswer),
    handle: ({ session, state }) => {
      const parent = requireParent(state, session);
      const family = state.data.family.id;
      try {
        requireExactly(state, session, "admin.runtimeRestart", "RUNTIME_RESTART_PERMISSION_REQUIRED");
      } catch (error) {
        state.system.audit.record(family, actorOf(parent), "RUNTIME_RESTART_DENIED", "SYSTEM", null);
        throw error;
      }
      const written = state.system.requestOfSupervisor("restart", {
        requestedAt: String(Math.floor(state.now() / 1000)),
        reason: "restart",
        targetVersion: null,
      });
      if (!written) {
        throw new ApiFailure(
          409,
          "RUNTIME_SUPERVISOR_NOT_AVAILABLE",
          "RUNTIME_SUPERVISOR_NOT_AVAILABLE: Kein Supervisor.",
        );
      }
      state.system.audit.record(family, actorOf(parent), "RUNTIME_RESTART_REQUESTED", "SYSTEM", null);
      return accepted("Der Neustart wurde angefordert.");
    },
  },
  {
    method: "POST",
    pattern: /^\/settings\/shutdown$/,
    token: "required",
    schema: singleEnvelope(SystemActionAnswer),
    handle: ({ body, session, state }) => {
      const parent = requireParent(state, session);
      const family = state.data.family.id;
      const input = parseBody(ShutdownInput, body);
      try {
        requireExactly(state, session, "admin.runtimeShutdown", "RUNTIME_SHUTDOWN_PERMISSION_REQUIRED");
        confirmPin(state, parent, input.pin, "RUNTIME_SHUTDOWN_PIN_INVALID");
      } catch (error) {
        state.system.audit.record(family, actorOf(parent), "RUNTIME_SHUTDOWN_DENIED", "SYSTEM", null);
        throw error;
      }
      const written = state.system.requestOfSupervisor("shutdown", {
        requestId: crypto.randomUUID(),
        requestedAt: new Date(state.now()).toISOString(),
        actorUserId: parent.user.id,
        familyId: family,
        reason: "parent request",
      });
      if (!written) {
        throw new ApiFailure(
          409,
          "RUNTIME_SUPERVISOR_NOT_AVAILABLE",
          "RUNTIME_SUPERVISOR_NOT_AVAILABLE: Kein Supervisor.",
        );
      }
      state.system.audit.record(family, actorOf(parent), "RUNTIME_SHUTDOWN_REQUESTED", "SYSTEM", null);
      return accepted("Die Anwendung wird beendet.");
    },
  },
  {
    method: "GET",
    pattern: /^\/system-logs$/,
    token: "required",
    schema: pagedEnvelope(SystemLogEntry),
    handle: ({ query, session, state }) => {
      requireParentWith(state, session, ["admin.systemLogs"]);
      const q = parseQuery(LogQuerySchema, query, ["component", "severity"]);
      return listLogs(state.system.logRecords(), {
        components: q.component,
        severities: q.severity,
        query: q.query,
        from: q.from,
        to: q.to,
        limit: q.limit,
        cursor: q.cursor,
      });
    },
  },
  {
    method: "GET",
    pattern: /^\/audit-logs$/,
    token: "required",
    schema: pagedEnvelope(AuditLogEntry),
    handle: ({ query, session, state }) => {
      requireParentWith(state, session, ["admin.audit"]);
      return state.system.audit.list(parseQuery(AuditQuerySchema, query));
    },
  },
];
