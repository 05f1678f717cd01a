// Face identities and enrollment sessions as a core keeps them. The vision hub runs the
// enrollment with the sidecar and builds the template once every pose is sampled, holding it back;
// a session here counts the sidecar's samples, waits in READY for the parent's confirmation, and
// only then keeps the face and has the hub hand it to the sidecar. A cancelled or expired session
// drops what the hub built for it, and the person's earlier face stays as it was.
import {
  DEFAULT_FACE_MATCH_THRESHOLD,
  FACE_POSES,
  type FaceEnrollmentSession,
  type FaceIdentity,
} from "@pellora/contracts";

import { ApiFailure } from "../apiFailure";
import { ENROLLMENT_POSES, FACE_MODEL_VERSION, readEmbedding, type VisionHub } from "../vision";

/** How long an enrollment session stays open. */
export const ENROLLMENT_TTL_MS = 5 * 60_000;

interface Session {
  id: string;
  userId: string;
  expiresAt: number;
  /** Set once the page confirmed or cancelled it. */
  ended: "CONFIRMED" | "CANCELLED" | "EXPIRED" | null;
}

const notFound = (what: string) => new ApiFailure(404, "NOT_FOUND", what);

export class FaceStore {
  private readonly sessions = new Map<string, Session>();
  /** The kept faces, by identity id. */
  private readonly identities = new Map<string, FaceIdentity>();

  constructor(
    private readonly familyId: () => string,
    private readonly now: () => number,
  ) {}

  list(userId: string): FaceIdentity[] {
    return [...this.identities.values()].filter((f) => f.userId === userId);
  }

  start(hub: VisionHub, userId: string): FaceEnrollmentSession {
    const id = hub.startEnrollment(userId, ENROLLMENT_POSES, { hold: true });
    this.sessions.set(id, { id, userId, expiresAt: this.now() + ENROLLMENT_TTL_MS, ended: null });
    return this.view(hub, id);
  }

  /** The session as the sidecar's samples make it. */
  view(hub: VisionHub, id: string): FaceEnrollmentSession {
    const session = this.sessions.get(id);
    if (!session) throw notFound("Diese Einrichtung gibt es nicht.");
    const accepted = new Set<string>();
    let rejected = 0;
    let lastRejectedReason: string | null = null;
    for (const e of hub.events) {
      if (e.payload.sessionId !== id) continue;
      // Only a sample that can make a template counts.
      const usable = readEmbedding(e.payload.embedding) !== null;
      if (e.type === "vision.enrollment.sample.accepted" && typeof e.payload.pose === "string" && usable) {
        accepted.add(e.payload.pose);
      } else if (e.type === "vision.enrollment.sample.rejected") {
        rejected += 1;
        lastRejectedReason = typeof e.payload.reason === "string" ? e.payload.reason : null;
      }
    }
    const required = FACE_POSES.length;
    let status: FaceEnrollmentSession["status"] = session.ended ?? "ACTIVE";
    if (status === "ACTIVE" && this.now() > session.expiresAt) {
      status = "EXPIRED";
      session.ended = "EXPIRED";
      hub.dropEnrollment(session.id);
    } else if (status === "ACTIVE" && accepted.size >= required) status = "READY";
    return {
      id,
      userId: session.userId,
      status,
      expiresAt: new Date(session.expiresAt).toISOString(),
      requiredSamples: required,
      acceptedSamples: Math.min(accepted.size, required),
      rejectedSamples: rejected,
      modelVersion: FACE_MODEL_VERSION,
      currentPose: status === "ACTIVE" ? (FACE_POSES.find((p) => !accepted.has(p)) ?? null) : null,
      lastRejectedReason,
    };
  }

  /** Keeps the face the session built, in place of the person's earlier ones. */
  confirm(hub: VisionHub, id: string): FaceEnrollmentSession {
    const current = this.view(hub, id);
    if (current.status !== "READY") {
      throw new ApiFailure(409, "CONFLICT", "Die Einrichtung hat noch nicht genug Bilder.");
    }
    const session = this.sessions.get(id)!;
    const built = hub.keepEnrollment(id);
    if (!built) throw new ApiFailure(409, "CONFLICT", "Aus den Bildern ließ sich kein Gesicht bilden.");
    const at = new Date(this.now()).toISOString();
    for (const old of this.list(session.userId)) this.identities.delete(old.id);
    this.identities.set(built.faceIdentityId, {
      id: built.faceIdentityId,
      familyId: this.familyId(),
      userId: session.userId,
      modelVersion: built.modelVersion,
      matchThreshold: built.matchThreshold ?? DEFAULT_FACE_MATCH_THRESHOLD,
      templateCount: 1,
      active: true,
      createdAt: at,
      updatedAt: at,
    });
    session.ended = "CONFIRMED";
    return this.view(hub, id);
  }

  cancel(hub: VisionHub, id: string): FaceEnrollmentSession {
    const session = this.sessions.get(id);
    if (!session) throw notFound("Diese Einrichtung gibt es nicht.");
    if (session.ended === null) {
      session.ended = "CANCELLED";
      hub.cancelEnrollment();
      hub.dropEnrollment(session.id);
    }
    return this.view(hub, id);
  }

  /** Removes the person's faces here and on the sidecar; answers how many. */
  remove(hub: VisionHub, userId: string): number {
    const mine = this.list(userId);
    for (const f of mine) {
      this.identities.delete(f.id);
      hub.identities.delete(f.id);
    }
    hub.sendTemplates();
    return mine.length;
  }

  setThreshold(hub: VisionHub, id: string, matchThreshold: number): FaceIdentity {
    const face = this.identities.get(id);
    if (!face) throw notFound("Dieses Gesicht gibt es nicht.");
    Object.assign(face, { matchThreshold, updatedAt: new Date(this.now()).toISOString() });
    const template = hub.identities.get(id);
    if (template) template.matchThreshold = matchThreshold;
    hub.sendTemplates();
    return face;
  }
}
