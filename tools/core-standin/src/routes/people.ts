// The profile tiles, the person list and the session's parent state.
import { listEnvelope, Profile, SessionInfo, singleEnvelope, User } from "@pellora/contracts";

import { requireParent } from "../rights";
import { type Route } from "../router";
import { profileOf } from "./members";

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
];
