// PIN sign-in and sign-out.
import { PinLoginInput, PinLoginResult, type SessionScope, singleEnvelope } from "@pellora/contracts";
import { z } from "zod";

import { pinMatches } from "../pinCheck";
import { ApiFailure, parseBody, type Route } from "../router";

function tooManyAttempts(waitMs: number): ApiFailure {
  const seconds = Math.ceil(waitMs / 1000);
  return new ApiFailure(429, "TOO_MANY_ATTEMPTS", `Zu viele falsche PINs. Bitte in ${seconds} s erneut versuchen.`, {
    retryAfterSeconds: seconds,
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
        if (!ok) return { data: refused };
      }
      // A parent's PIN opens the parent area; a child's sign-in is a personal session.
      const scope: SessionScope = member.user.role === "PARENT" ? "PARENT" : "SELF";
      const token = state.sessions.open(member.user.id, scope);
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
