// Face identification of a person: enrollment sessions with the vision sidecar, the kept faces,
// their threshold and their removal.
import {
  FaceEnrollmentConfirmInput,
  FaceEnrollmentSession,
  FaceEnrollmentStartInput,
  FaceIdentity,
  FaceThresholdInput,
  listEnvelope,
  singleEnvelope,
} from "@pellora/contracts";
import { z } from "zod/mini";

import { requireParentWith } from "../rights";
import { ApiFailure, parseBody, type Route } from "../router";
import type { DemoMember } from "../seed";
import type { ApiState, Session } from "../state";
import { announce, memberOf } from "./members";

const RIGHTS = ["admin.users.manage"] as const;

function decoded(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Der Pfad ist ungültig.");
  }
}

function audit(
  state: ApiState,
  member: DemoMember,
  action: "FACE_IDENTITY_ENROLLED" | "FACE_IDENTITY_REENROLLED" | "FACE_IDENTITY_REMOVED",
  userId: string,
) {
  const target = state.data.members.find((m) => m.user.id === userId);
  state.system.audit.record(
    state.data.family.id,
    { id: member.user.id, displayName: member.user.displayName },
    action,
    "FACE_IDENTITY",
    `face_${userId}`,
    target ? { targetDisplayName: target.user.displayName } : {},
  );
}

const changed = (state: ApiState, session: Session | null, userId: string) =>
  announce(state, "face-identities.changed", session, { userId });

export const faceRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/vision\/face-identities$/,
    token: "required",
    schema: listEnvelope(FaceIdentity),
    handle: ({ query, session, state }) => {
      requireParentWith(state, session, RIGHTS);
      const userId = query.get("userId");
      if (!userId) throw new ApiFailure(400, "VALIDATION_ERROR", "userId fehlt.");
      const data = state.system.faces.list(userId);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/vision\/enrollments$/,
    token: "required",
    schema: singleEnvelope(FaceEnrollmentSession),
    handle: ({ body, session, state }) => {
      requireParentWith(state, session, RIGHTS);
      const input = parseBody(FaceEnrollmentStartInput, body);
      memberOf(state, input.userId);
      return { data: state.system.faces.start(state.visionHub(), input.userId) };
    },
  },
  {
    method: "GET",
    pattern: /^\/vision\/enrollments\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(FaceEnrollmentSession),
    handle: ({ params, session, state }) => {
      requireParentWith(state, session, RIGHTS);
      return { data: state.system.faces.view(state.visionHub(), decoded(params[0]!)) };
    },
  },
  {
    method: "POST",
    pattern: /^\/vision\/enrollments\/([^/]+)\/confirm$/,
    token: "required",
    schema: singleEnvelope(FaceEnrollmentSession),
    handle: ({ body, params, session, state }) => {
      const member = requireParentWith(state, session, RIGHTS);
      parseBody(FaceEnrollmentConfirmInput, body ?? {});
      const faces = state.system.faces;
      const id = decoded(params[0]!);
      const userId = faces.view(state.visionHub(), id).userId;
      const again = faces.list(userId).length > 0;
      const data = faces.confirm(state.visionHub(), id);
      audit(state, member, again ? "FACE_IDENTITY_REENROLLED" : "FACE_IDENTITY_ENROLLED", userId);
      changed(state, session, userId);
      return { data };
    },
  },
  {
    method: "POST",
    pattern: /^\/vision\/enrollments\/([^/]+)\/cancel$/,
    token: "required",
    schema: singleEnvelope(FaceEnrollmentSession),
    handle: ({ params, session, state }) => {
      requireParentWith(state, session, RIGHTS);
      return { data: state.system.faces.cancel(state.visionHub(), decoded(params[0]!)) };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/vision\/face-identities\/users\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(z.object({ removed: z.number().check(z.int(), z.minimum(0)) })),
    handle: ({ params, session, state }) => {
      const member = requireParentWith(state, session, RIGHTS);
      const userId = decoded(params[0]!);
      const removed = state.system.faces.remove(state.visionHub(), userId);
      if (removed > 0) audit(state, member, "FACE_IDENTITY_REMOVED", userId);
      changed(state, session, userId);
      return { data: { removed } };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/vision\/face-identities\/([^/]+)\/threshold$/,
    token: "required",
    schema: singleEnvelope(FaceIdentity),
    handle: ({ body, params, session, state }) => {
      requireParentWith(state, session, RIGHTS);
      const input = parseBody(FaceThresholdInput, body);
      const face = state.system.faces.setThreshold(state.visionHub(), decoded(params[0]!), input.matchThreshold);
      changed(state, session, face.userId);
      return { data: face };
    },
  },
];
