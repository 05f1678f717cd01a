// Rights per person: what a session may do, answered with 403 in German when it may not.
import { ApiFailure } from "./apiFailure";
import type { DemoMember } from "./seed";
import type { Session } from "./sessions";
import type { ApiState } from "./state";

const forbidden = (message: string) => new ApiFailure(403, "FORBIDDEN", message);

/** The person of `session`, who must still be an active member. */
export function sessionMember(state: ApiState, session: Session): DemoMember {
  const member = state.data.members.find((m) => m.user.id === session.userId && m.user.active);
  if (!member) throw forbidden("Diese Person ist nicht mehr aktiv.");
  return member;
}

/** True when the person holds `admin` or `name`. */
export function holds(member: DemoMember, name: string): boolean {
  const held: readonly string[] = member.user.permissions;
  return held.includes("admin") || held.includes(name);
}

/** Requires a parent session. */
export function requireParent(state: ApiState, session: Session | null): DemoMember {
  if (!session || session.scope !== "PARENT") {
    throw forbidden("Dafür ist eine Eltern-Anmeldung nötig.");
  }
  return sessionMember(state, session);
}

/** Requires a parent session whose person holds one of `names` (or `admin`). */
export function requireParentWith(state: ApiState, session: Session | null, names: readonly string[]): DemoMember {
  const member = requireParent(state, session);
  if (!names.some((n) => holds(member, n))) {
    throw forbidden(`Dafür fehlt das Recht „${names[0]}“.`);
  }
  return member;
}
