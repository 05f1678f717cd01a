// Records of the camera: vision settings and status, face identities and enrollments.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { z } from "zod";

import { areaRecord } from "./areaRecord";

/** The presence switches the core stores; a missing switch counts as on. */
export const VisionSettings = z.object({
  visionEnabled: z.boolean().default(true),
  motionEnabled: z.boolean().default(true),
  wakeOnMotion: z.boolean().default(true),
  faceRecognitionEnabled: z.boolean().default(true),
  autoProfileEnabled: z.boolean().default(true),
  cameraId: z.string().min(1).nullable().default(null),
});
export type VisionSettings = z.infer<typeof VisionSettings>;

/** A change of the presence switches: only the fields sent change. */
export const VisionSettingsPatch = z.strictObject({
  visionEnabled: z.boolean().optional(),
  motionEnabled: z.boolean().optional(),
  wakeOnMotion: z.boolean().optional(),
  faceRecognitionEnabled: z.boolean().optional(),
  autoProfileEnabled: z.boolean().optional(),
  cameraId: z.string().min(1).nullable().optional(),
});
export type VisionSettingsPatch = z.infer<typeof VisionSettingsPatch>;

export const VisionMode = z.enum(["OFF", "MOTION_ONLY", "IDENTIFICATION", "ENROLLMENT"]);

/** What the core knows of the camera, the vision sidecar, presence and the display agent. */
export const VisionStatus = z.object({
  settings: VisionSettings,
  presence: z.object({
    state: z.string(),
    lastAction: z.string(),
    motionActive: z.boolean(),
    lastMotionAt: z.string().nullable(),
    lastMotionArea: z.number().min(0).max(1).nullable(),
  }),
  visionService: z.object({
    connected: z.boolean(),
    status: z.enum(["READY", "DEGRADED", "ERROR", "UNKNOWN"]),
    mode: VisionMode,
    lastSeenAt: z.string().nullable(),
  }),
  camera: z.object({ connected: z.boolean(), selectedCameraId: z.string().nullable() }),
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
export const FaceIdentity = areaRecord();
export const FaceEnrollmentSession = areaRecord();
export const VisionSettingsUpdate = z.record(z.string(), z.unknown());
