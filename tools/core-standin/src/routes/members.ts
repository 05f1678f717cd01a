// The demo family's persons, their sessions and rights, and change events, for the routes of
// every area.
import type { AuditAction, AuditEntityType, PermissionName, Profile } from "@pellora/contracts";

import { ApiFailure } from "../router";
import type { DemoMember } from "../seed";
import type { ApiState, Session } from "../state";

/** The person with `userId`, or a 404 in German. */
export function memberOf(state: ApiState, userId: string) {
  const member = state.data.members.find((m) => m.user.id === userId);
  if (!member) throw new ApiFailure(404, "NOT_FOUND", "Diese Person gibt es nicht.");
  return member;
}

/** The session, or a 401 when the request has none. */
export function sessionOf(session: Session | null): Session {
  if (!session) throw new ApiFailure(401, "UNAUTHORIZED", "Keine gültige Sitzung. Bitte melde dich an.");
  return session;
}

/** Whether the session's person holds `permission` ("admin" holds every one). */
export function holds(state: ApiState, session: Session | null, permission: PermissionName): boolean {
  if (!session) return false;
  const member = state.data.members.find((m) => m.user.id === session.userId && m.user.active);
  return Boolean(member && (member.user.permissions.includes("admin") || member.user.permissions.includes(permission)));
}

/** A 403 in German unless `allowed`. */
export function allowOnly(allowed: boolean, message = "Dafür fehlt dir die Berechtigung."): void {
  if (!allowed) throw new ApiFailure(403, "FORBIDDEN", message);
}

/** Pushes a change event to the pages on /ws. */
export function announce(state: ApiState, name: string, session: Session | null, payload?: unknown): void {
  state.uiEvents.publish(name, payload, session?.userId ?? null);
}

/** A person as a profile tile shows them. */
export function profileOf({ user, starTotal }: DemoMember): Profile {
  const { id, displayName, role, avatar, color, active } = user;
  return { id, displayName, role, avatar, color, active, starTotal };
}

/**
 * Writes what the person of `by` (a session) did to the activity log. `metadata` holds what the parents'
 * page shows (names, changed fields, "pinChanged"), never a PIN or another secret.
 */
export function recordActivity(
  state: ApiState,
  by: Pick<Session, "userId"> | null,
  action: AuditAction,
  entityType: AuditEntityType,
  entityId: string | null,
  metadata: Record<string, unknown> = {},
): void {
  const member = by ? state.data.members.find((m) => m.user.id === by.userId) : undefined;
  const actor = member ? { id: member.user.id, displayName: member.user.displayName } : null;
  state.system.audit.record(state.data.family.id, actor, action, entityType, entityId, metadata);
}
