// Whether the current session serves a request, without asking anybody.
import type { SessionScope } from "@pellora/contracts";

export interface SessionView {
  sessionToken: string | null;
  sessionUserId: string | null;
  sessionScope: SessionScope | null;
}

/** `requestAuth`: a parent session always; any session without a target; a person's own session for them. */
export function sessionFits(session: SessionView, targetUserId?: string): boolean {
  if (!session.sessionToken) return false;
  if (session.sessionScope === "PARENT") return true;
  if (targetUserId === undefined) return true;
  return session.sessionScope === "SELF" && session.sessionUserId === targetUserId;
}

/** `requestParentAuth`: only a parent session. */
export function parentSessionFits(session: SessionView): boolean {
  return Boolean(session.sessionToken) && session.sessionScope === "PARENT";
}
