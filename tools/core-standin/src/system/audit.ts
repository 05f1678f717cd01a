// The audit trail: what the stand-in's people and the system did, newest first, filtered and
// paged by cursor as the core's audit log answers.
import { randomUUID } from "node:crypto";

import { type AuditAction, type AuditActionGroup, type AuditEntityType, type AuditLogEntry } from "@pellora/contracts";

import { ApiFailure } from "../apiFailure";

/** The area of the audit filter an action belongs to. */
export function actionGroupOf(action: AuditAction): AuditActionGroup {
  if (action.startsWith("TASK_")) return "TASKS";
  if (action.startsWith("ROUTINE_")) return "ROUTINES";
  if (action === "CALENDAR_SYNC_STARTED") return "SYNC";
  if (action.startsWith("CALENDAR_")) return "CALENDAR";
  if (action.startsWith("TIMETABLE_")) return "TIMETABLES";
  if (action.startsWith("USER_")) return "PEOPLE";
  if (action.startsWith("BACKUP_") || action.startsWith("RUNTIME_")) return "SYSTEM";
  if (action.startsWith("DASHBOARD_") || action.startsWith("WIDGET_")) return "DASHBOARD";
  if (action.startsWith("PARENT_") || action.startsWith("PASSKEY_")) return "AUTH";
  if (action.startsWith("NOTE_")) return "NOTES";
  if (action.startsWith("SYNC_") || action.startsWith("INTEGRATION_")) return "SYNC";
  return "VISION";
}

export interface AuditQuery {
  actorUserId?: string;
  entityType?: AuditEntityType;
  actionGroup?: AuditActionGroup;
  action?: AuditAction;
  from?: string;
  to?: string;
  limit: number;
  cursor?: string;
}

/** A cursor is the position of the next entry in the filtered list, as decimal text. */
function cursorOffset(cursor: string | undefined): number {
  if (cursor === undefined) return 0;
  if (!/^[0-9]{1,9}$/.test(cursor)) throw new ApiFailure(400, "VALIDATION_ERROR", "Der Cursor ist ungültig.");
  return Number(cursor);
}

/** One page of `entries` (any order) by `query`: newest first. */
export function pageOf<T>(
  sorted: readonly T[],
  limit: number,
  cursor: string | undefined,
): { data: T[]; meta: { count: number; nextCursor: string | null } } {
  const offset = cursorOffset(cursor);
  const data = sorted.slice(offset, offset + limit);
  const next = offset + data.length;
  return { data, meta: { count: data.length, nextCursor: next < sorted.length ? String(next) : null } };
}

export class AuditTrail {
  private readonly entries: AuditLogEntry[];

  constructor(
    seed: AuditLogEntry[],
    private readonly now: () => number,
  ) {
    this.entries = [...seed];
  }

  /** Records what `actor` (null: the system) did. */
  record(
    familyId: string,
    actor: { id: string; displayName: string } | null,
    action: AuditAction,
    entityType: AuditEntityType,
    entityId: string | null,
    metadata: Record<string, unknown> = {},
  ): AuditLogEntry {
    const entry: AuditLogEntry = {
      id: `audit-${randomUUID()}`,
      familyId,
      actorUserId: actor?.id ?? null,
      actorDisplayName: actor?.displayName ?? null,
      action,
      entityType,
      entityId,
      metadata,
      createdAt: new Date(this.now()).toISOString(),
    };
    this.entries.push(entry);
    return entry;
  }

  list(query: AuditQuery) {
    const from = query.from === undefined ? -Infinity : Date.parse(query.from);
    const to = query.to === undefined ? Infinity : Date.parse(query.to);
    const matches = this.entries.filter((e) => {
      const at = Date.parse(e.createdAt);
      if (at < from || at > to) return false;
      if (
        query.actorUserId === "SYSTEM"
          ? e.actorUserId !== null
          : query.actorUserId !== undefined && e.actorUserId !== query.actorUserId
      )
        return false;
      if (query.entityType !== undefined && e.entityType !== query.entityType) return false;
      if (query.action !== undefined && e.action !== query.action) return false;
      return query.actionGroup === undefined || actionGroupOf(e.action) === query.actionGroup;
    });
    matches.sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt) || b.id.localeCompare(a.id));
    return pageOf(matches, query.limit, query.cursor);
  }
}
