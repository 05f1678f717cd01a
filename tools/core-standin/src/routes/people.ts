// The profile tiles, the person list and the session's parent state, and the parents' changes
// to the family's persons. The family always keeps at least one administrator.
import { randomUUID } from "node:crypto";

import {
  defaultPermissionsForRole,
  listEnvelope,
  nameKey,
  Profile,
  type Role,
  SessionInfo,
  singleEnvelope,
  User,
  UserCreateInput,
  UserUpdateInput,
} from "@pellora/contracts";

import { holds, requireParent, requireParentWith } from "../rights";
import { ApiFailure, parseBody, type Route } from "../router";
import type { DemoMember } from "../seed";
import type { ApiState } from "../state";
import { announce, memberOf, profileOf, recordActivity } from "./members";

/** An administrator who can open the parent area: a child holding `admin` does not count. */
const isAdmin = (m: DemoMember) => m.user.active && m.user.role === "PARENT" && m.user.permissions.includes("admin");

/** Refuses a change that would leave the family without an administrator. */
function keepAnAdmin(state: ApiState, member: DemoMember, message: string): void {
  if (isAdmin(member) && state.data.members.filter(isAdmin).length <= 1) {
    throw new ApiFailure(409, "LAST_ADMIN", message);
  }
}

/** Refuses a name another person already has (trimmed, composed, any letter case). */
function uniqueName(state: ApiState, name: string, ownId: string | null): void {
  const wanted = nameKey(name);
  if (state.data.members.some((m) => m.user.id !== ownId && nameKey(m.user.displayName) === wanted)) {
    throw new ApiFailure(409, "CONFLICT", "Name muss eindeutig sein");
  }
}

/** The same rights, in any order. */
const sameRights = (before: readonly string[], after: readonly string[]) =>
  before.length === after.length && after.every((p) => before.includes(p));

/** Only an administrator gives or takes the right "admin". */
function adminGrantAllowed(actor: DemoMember, before: readonly string[], after: readonly string[]): void {
  if (before.includes("admin") !== after.includes("admin") && !actor.user.permissions.includes("admin")) {
    throw new ApiFailure(403, "FORBIDDEN", "Nur ein Administrator kann das Recht „admin“ vergeben oder entziehen.");
  }
}

/**
 * The rights a new person may be given by `actor`: any by an administrator; by anyone else, no more
 * than the role starts with, and none the actor does not hold.
 */
function creationRightsAllowed(actor: DemoMember, role: Role, permissions: readonly string[]): void {
  if (actor.user.permissions.includes("admin")) return;
  const defaults: readonly string[] = defaultPermissionsForRole(role);
  if (permissions.some((p) => !defaults.includes(p))) {
    throw new ApiFailure(
      403,
      "FORBIDDEN",
      "Nur ein Administrator kann Rechte über die Standardrechte der Rolle hinaus vergeben.",
    );
  }
  if (permissions.some((p) => !holds(actor, p))) {
    throw new ApiFailure(403, "FORBIDDEN", "Du kannst nur Rechte vergeben, die du selbst hast.");
  }
}

/** A person's rights change (the same list in another order is no change) only by an administrator. */
function rightsChangeAllowed(actor: DemoMember, before: readonly string[], after: readonly string[]): void {
  if (!sameRights(before, after) && !actor.user.permissions.includes("admin")) {
    throw new ApiFailure(403, "FORBIDDEN", "Rechte ändert nur ein Administrator.");
  }
}

/** The fields a change names, for the activity log: the PIN shows only as "pinChanged". */
const changedFieldsOf = (input: object): string[] =>
  Object.entries(input)
    .filter(([key, value]) => key !== "pin" && value !== undefined)
    .map(([key]) => key);

export const peopleRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/profiles$/,
    token: "none",
    schema: listEnvelope(Profile),
    handle: ({ state }) => {
      const data = state.data.members.map(profileOf);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/users$/,
    token: "required",
    schema: listEnvelope(User),
    handle: ({ session, state }) => {
      requireParent(state, session);
      const data = state.data.members.map((m) => m.user);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/session$/,
    token: "optional",
    schema: singleEnvelope(SessionInfo),
    handle: ({ session }) => ({
      data: {
        parentAuthenticated: session?.scope === "PARENT",
        parentUserId: session?.scope === "PARENT" ? session.userId : null,
      },
    }),
  },
  {
    method: "POST",
    pattern: /^\/users$/,
    token: "required",
    schema: singleEnvelope(User),
    handle: ({ body, session, state }) => {
      const actor = requireParentWith(state, session, ["admin.users.manage"]);
      const input = parseBody(UserCreateInput, body);
      uniqueName(state, input.displayName, null);
      const permissions = [...new Set(input.permissions ?? [])];
      adminGrantAllowed(actor, [], permissions);
      creationRightsAllowed(actor, input.role, permissions);
      // A parent signs in to the parent area with the PIN.
      if (input.role === "PARENT" && input.pin === undefined) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Eltern-PIN fehlt");
      }
      const user: User = {
        id: `user-${randomUUID()}`,
        familyId: state.data.family.id,
        displayName: input.displayName,
        role: input.role,
        avatar: input.avatar ?? null,
        color: input.color ?? null,
        theme: input.theme ?? "SYSTEM",
        backgroundColor: input.backgroundColor ?? null,
        active: true,
        permissions,
        pinConfigured: input.pin !== undefined,
      };
      state.data.members.push({ user, pin: input.pin ?? null, starTotal: 0 });
      recordActivity(state, session, "USER_CREATED", "USER", user.id, {
        targetDisplayName: user.displayName,
        changedFields: changedFieldsOf(input),
        pinChanged: input.pin !== undefined,
      });
      announce(state, "user.created", session, { userId: user.id });
      return { data: user };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/users\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(User),
    handle: ({ params, body, session, state, token }) => {
      const actor = requireParentWith(state, session, ["admin.users.manage"]);
      const member = memberOf(state, params[0]!);
      const input = parseBody(UserUpdateInput, body);
      const rightsBefore = member.user.permissions;
      if (input.displayName !== undefined) uniqueName(state, input.displayName, member.user.id);
      if (input.permissions !== undefined) {
        const permissions = [...new Set(input.permissions)];
        adminGrantAllowed(actor, member.user.permissions, permissions);
        rightsChangeAllowed(actor, member.user.permissions, permissions);
        if (!permissions.includes("admin")) {
          keepAnAdmin(state, member, "Der letzte Administrator behält das Recht „admin“.");
        }
      }
      if (input.pin !== undefined) {
        // As on the PIN route: one's own PIN with the PIN right, another person's as administrator.
        const own = actor.user.id === member.user.id;
        if (!holds(actor, "admin") && !(own && holds(actor, "profile.pin.change"))) {
          throw new ApiFailure(
            403,
            "FORBIDDEN",
            own ? "Dafür fehlt das Recht „profile.pin.change“." : "Dafür fehlt das Recht „admin“.",
          );
        }
        if (input.pin === null && member.user.role === "PARENT") {
          throw new ApiFailure(409, "CONFLICT", "Die PIN eines Elternteils kann nicht entfernt werden.");
        }
      }
      const { pin, permissions, ...fields } = input;
      for (const [key, value] of Object.entries(fields)) {
        if (value !== undefined) (member.user as Record<string, unknown>)[key] = value;
      }
      if (permissions !== undefined) member.user.permissions = [...new Set(permissions)];
      if (pin !== undefined) {
        member.pin = pin;
        member.user.pinConfigured = pin !== null;
      }
      if (pin !== undefined || !sameRights(rightsBefore, member.user.permissions)) {
        // Sessions opened with the old PIN or under the old rights end; the changer's own stays.
        state.sessions.closeAllOf(member.user.id, member.user.id === actor.user.id ? token : null);
      }
      recordActivity(state, session, "USER_UPDATED", "USER", member.user.id, {
        targetDisplayName: member.user.displayName,
        changedFields: changedFieldsOf(input),
        pinChanged: pin !== undefined,
      });
      announce(state, "user.updated", session, { userId: member.user.id });
      return { data: member.user };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/users\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(User),
    handle: ({ params, session, state }) => {
      requireParentWith(state, session, ["admin.users.delete"]);
      const member = memberOf(state, params[0]!);
      keepAnAdmin(state, member, "Der letzte Administrator kann nicht gelöscht werden.");
      // The person goes with their calendar rights and sessions; what they did stays.
      state.data.members = state.data.members.filter((m) => m !== member);
      for (const calendar of state.data.calendars) {
        calendar.access = calendar.access.filter((a) => a.userId !== member.user.id);
      }
      state.sessions.closeAllOf(member.user.id);
      recordActivity(state, session, "USER_DEACTIVATED", "USER", member.user.id, {
        targetDisplayName: member.user.displayName,
      });
      announce(state, "user.deleted", session, { userId: member.user.id });
      return { data: member.user };
    },
  },
];
