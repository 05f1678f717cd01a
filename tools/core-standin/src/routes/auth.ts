// PIN sign-in and sign-out.
import { PinLoginInput, PinLoginResult, type SessionScope, singleEnvelope } from "@pellora/contracts";
import { z } from "zod/mini";

import { pinMatches } from "../pinCheck";
import { ApiFailure, parseBody, type Route } from "../router";
import type { DemoMember } from "../seed";
import type { ApiState } from "../state";

function tooManyAttempts(waitMs: number): ApiFailure {
  const seconds = Math.ceil(waitMs / 1000);
  return new ApiFailure(429, "TOO_MANY_ATTEMPTS", `Zu viele falsche PINs. Bitte in ${seconds} s erneut versuchen.`, {
    retryAfterSeconds: seconds,
  });
}

/** A parent's sign-in in the audit trail; a failed one has no actor, since nobody signed in. */
function auditSignIn(state: ApiState, member: DemoMember, action: "PARENT_LOGIN_SUCCEEDED" | "PARENT_LOGIN_FAILED") {
  const actor = action === "PARENT_LOGIN_FAILED" ? null : { id: member.user.id, displayName: member.user.displayName };
  state.system.audit.record(state.data.family.id, actor, action, "USER", member.user.id, {
    targetDisplayName: member.user.displayName,
  });
}

const refused = { authenticated: false, sessionToken: null, scope: null, role: null, userId: null };

export const authRoutes: Route[] = [
  {
    method: "POST",
    pattern: /^\/auth\/session\/pin$/,
    token: "none",
    schema: singleEnvelope(PinLoginResult),
    handle: ({ body, state }) => {
      const input = parseBody(PinLoginInput, body);
      const member = state.data.members.find((m) => m.user.id === input.userId && m.user.active);
      if (!member) return { data: refused };
      if (member.pin !== null) {
        const wait = state.pinThrottle.waitFor(member.user.id);
        if (wait > 0) throw tooManyAttempts(wait);
        const ok = pinMatches(member.pin, input.pin);
        state.pinThrottle.record(member.user.id, ok);
        if (!ok) {
          if (member.user.role === "PARENT") auditSignIn(state, member, "PARENT_LOGIN_FAILED");
          return { data: refused };
        }
      }
      // A parent's PIN opens the parent area; a child's sign-in is a personal session.
      const scope: SessionScope = member.user.role === "PARENT" ? "PARENT" : "SELF";
      const token = state.sessions.open(member.user.id, scope);
      if (scope === "PARENT") auditSignIn(state, member, "PARENT_LOGIN_SUCCEEDED");
      return {
        data: { authenticated: true, sessionToken: token, scope, role: member.user.role, userId: member.user.id },
      };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/auth\/session$/,
    token: "required",
    schema: singleEnvelope(z.object({ loggedOut: z.literal(true) })),
    handle: ({ state, token }) => {
      if (token) state.sessions.close(token);
      return { data: { loggedOut: true } };
    },
  },
];
