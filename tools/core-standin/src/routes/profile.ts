// A person's own settings: how they look on the kiosk and their PIN, changed by the person
// themselves or by a parent, each with its own right.
import { type PermissionName, singleEnvelope, User, UserPinInput, UserPresentationInput } from "@pellora/contracts";

import { ApiFailure, parseBody, type Route } from "../router";
import type { ApiState, Session } from "../state";
import { allowOnly, announce, holds, memberOf, recordActivity, sessionOf } from "./members";

/**
 * The checks of a change to a person's own settings: a session whose person holds `right`, and
 * either a parent session or the person's own one.
 */
function managedMember(state: ApiState, session: Session | null, userId: string, right: PermissionName) {
  const user = sessionOf(session);
  const member = memberOf(state, userId);
  allowOnly(user.scope === "PARENT" || user.userId === userId, "Du darfst nur dein eigenes Profil ändern.");
  allowOnly(holds(state, user, right), `Dafür fehlt das Recht „${right}“.`);
  return { user, member };
}

export const profileRoutes: Route[] = [
  {
    method: "PATCH",
    pattern: /^\/users\/([^/]+)\/presentation$/,
    token: "optional",
    schema: singleEnvelope(User),
    handle: ({ params, body, session, state }) => {
      const { user, member } = managedMember(state, session, params[0]!, "profile.manage");
      const input = parseBody(UserPresentationInput, body);
      if (input.avatar !== undefined) member.user.avatar = input.avatar;
      if (input.color !== undefined) member.user.color = input.color;
      if (input.theme !== undefined) member.user.theme = input.theme;
      if (input.backgroundColor !== undefined) member.user.backgroundColor = input.backgroundColor;
      recordActivity(state, user, "USER_PRESENTATION_UPDATED", "USER", member.user.id, {
        targetDisplayName: member.user.displayName,
        changedFields: Object.keys(input).filter((key) => input[key as keyof typeof input] !== undefined),
      });
      announce(state, "user.updated", user, { userId: member.user.id });
      return { data: member.user };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/users\/([^/]+)\/pin$/,
    token: "optional",
    schema: singleEnvelope(User),
    handle: ({ params, body, session, state, token }) => {
      const { user, member } = managedMember(state, session, params[0]!, "profile.pin.change");
      // The PIN right covers one's own PIN; another person's takes an administrator.
      allowOnly(user.userId === member.user.id || holds(state, user, "admin"), "Dafür fehlt das Recht „admin“.");
      const { pin } = parseBody(UserPinInput, body);
      // A parent signs in to the parent area with the PIN; without one the area would be shut.
      if (pin === null && member.user.role === "PARENT") {
        throw new ApiFailure(409, "CONFLICT", "Die PIN eines Elternteils kann nicht entfernt werden.");
      }
      member.pin = pin;
      member.user.pinConfigured = pin !== null;
      // Sessions opened with the old PIN end; a person changing their own PIN keeps this one.
      state.sessions.closeAllOf(member.user.id, user.userId === member.user.id ? token : null);
      recordActivity(state, user, "USER_UPDATED", "USER", member.user.id, {
        targetDisplayName: member.user.displayName,
        pinChanged: true,
      });
      announce(state, "user.updated", user, { userId: member.user.id });
      return { data: member.user };
    },
  },
];
