// Records of the camera: vision settings and status, face identities, templates and enrollments.
import { z } from "zod/mini";

import { DateTime, Id, wholeNumber } from "./blocks";

/** The presence switches the core stores; a missing switch counts as on. */
export const VisionSettings = z.object({
  visionEnabled: z._default(z.boolean(), true),
  motionEnabled: z._default(z.boolean(), true),
  wakeOnMotion: z._default(z.boolean(), true),
  faceRecognitionEnabled: z._default(z.boolean(), true),
  autoProfileEnabled: z._default(z.boolean(), true),
  cameraId: z._default(z.nullable(z.string().check(z.minLength(1))), null),
});
export type VisionSettings = z.infer<typeof VisionSettings>;

/** A change of the presence switches: only the fields sent change. */
export const VisionSettingsPatch = z.strictObject({
  visionEnabled: z.optional(z.boolean()),
  motionEnabled: z.optional(z.boolean()),
  wakeOnMotion: z.optional(z.boolean()),
  faceRecognitionEnabled: z.optional(z.boolean()),
  autoProfileEnabled: z.optional(z.boolean()),
  cameraId: z.optional(z.nullable(z.string().check(z.minLength(1)))),
});
export type VisionSettingsPatch = z.infer<typeof VisionSettingsPatch>;

export const VISION_MODES = ["OFF", "MOTION_ONLY", "IDENTIFICATION", "ENROLLMENT"] as const;
export const VisionMode = z.enum(VISION_MODES);
export type VisionMode = z.infer<typeof VisionMode>;

/**
 * The similarity a face must reach to count as the person when nothing else is set: the sidecar's
 * default, and the strictest threshold a parent may set.
 */
export const DEFAULT_FACE_MATCH_THRESHOLD = 0.92;

/** How the vision sidecar last reported itself; "UNKNOWN" while it has not. */
export const VisionServiceState = z.enum(["READY", "DEGRADED", "ERROR", "UNKNOWN"]);

/** What the core's health answer tells of the vision sidecar and its camera. */
export const VisionHealth = z.object({
  serviceConnected: z.boolean(),
  status: VisionServiceState,
  mode: VisionMode,
  cameraConnected: z.boolean(),
  lastSeenAt: z.nullable(z.string()),
});
export type VisionHealth = z.infer<typeof VisionHealth>;

/** What the core knows of the camera, the vision sidecar, presence and the display agent. */
export const VisionStatus = z.object({
  settings: VisionSettings,
  presence: z.object({
    state: z.string(),
    lastAction: z.string(),
    motionActive: z.boolean(),
    lastMotionAt: z.nullable(z.string()),
    lastMotionArea: z.nullable(z.number().check(z.minimum(0), z.maximum(1))),
  }),
  visionService: z.object({
    connected: z.boolean(),
    status: VisionServiceState,
    mode: VisionMode,
    lastSeenAt: z.nullable(z.string()),
  }),
  camera: z.object({ connected: z.boolean(), selectedCameraId: z.nullable(z.string()) }),
  display: z.object({
    agentAvailable: z.boolean(),
    capabilities: z.object({
      canWake: z.boolean(),
      canTurnOff: z.boolean(),
      canInhibitSleep: z.boolean(),
      canControlBrightness: z.boolean(),
    }),
  }),
});
export type VisionStatus = z.infer<typeof VisionStatus>;
export const FACE_POSES = ["FRONTAL", "LEFT", "RIGHT"] as const;
export const FacePose = z.enum(FACE_POSES);

/** One face template set of a person; only active ones count. */
export const FaceIdentity = z.object({
  id: Id,
  familyId: Id,
  userId: Id,
  modelVersion: Id,
  matchThreshold: z.number().check(z.minimum(0), z.maximum(1)),
  templateCount: z._default(wholeNumber(1), 1),
  active: z.boolean(),
  createdAt: DateTime,
  updatedAt: DateTime,
});
export type FaceIdentity = z.infer<typeof FaceIdentity>;

/** A face as the core hands it to the vision sidecar to look for ("vision.face.templates.set"). */
export const FaceTemplate = z.object({
  faceIdentityId: z.string().check(z.minLength(1)),
  modelVersion: z.string().check(z.minLength(1)),
  /** The face's feature vector, scaled to unit length. */
  embedding: z.array(z.number()).check(z.minLength(1)),
  /** None: the sidecar's default, DEFAULT_FACE_MATCH_THRESHOLD, applies. */
  matchThreshold: z.optional(z.number().check(z.minimum(0), z.maximum(1))),
});
export type FaceTemplate = z.infer<typeof FaceTemplate>;

export const FACE_ENROLLMENT_END_STATES = ["CONFIRMED", "CANCELLED", "EXPIRED"] as const;

export const FaceEnrollmentSession = z.object({
  id: Id,
  userId: Id,
  status: z.enum(["ACTIVE", "READY", ...FACE_ENROLLMENT_END_STATES]),
  expiresAt: DateTime,
  requiredSamples: wholeNumber(1),
  acceptedSamples: wholeNumber(0),
  rejectedSamples: z._default(wholeNumber(0), 0),
  modelVersion: Id,
  currentPose: z._default(z.nullable(FacePose), null),
  lastRejectedReason: z._default(z.nullable(z.string()), null),
});
export type FaceEnrollmentSession = z.infer<typeof FaceEnrollmentSession>;

export const FaceEnrollmentStartInput = z.object({
  userId: Id,
  modelVersion: z._default(Id, "insightface-buffalo_m-v1"),
});
export const FaceEnrollmentConfirmInput = z.object({ replaceExisting: z._default(z.boolean(), true) });
/** The similarity a face must reach to count as the person, as a parent may set it. */
export const FaceThresholdInput = z.object({
  matchThreshold: z.number().check(z.minimum(0.35), z.maximum(DEFAULT_FACE_MATCH_THRESHOLD)),
});
export const VisionSettingsUpdate = z.record(z.string(), z.unknown());
