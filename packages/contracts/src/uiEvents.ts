// Messages of the core's UI event socket (/ws): what changed, who the camera recognised, which
// hand gestures it saw. The socket only sends; the front end never writes to it.
import { z } from "zod";

export const UiEvent = z.object({
  id: z.string().min(1),
  name: z.string().min(1),
  /** As the core writes it; not checked further. */
  occurredAt: z.string(),
  /** The key must be present. */
  familyId: z.string().min(1).nullable(),
  actorUserId: z.string().min(1).nullable().optional(),
  correlationId: z.string().nullable().optional(),
  payload: z.unknown().optional(),
});
export type UiEvent = z.infer<typeof UiEvent>;

export const GESTURES = [
  "WAVE",
  "OPEN_PALM",
  "CLOSED_FIST",
  "POINTING_UP",
  "THUMB_DOWN",
  "THUMB_UP",
  "VICTORY",
  "ILOVEYOU",
] as const;
export const Gesture = z.enum(GESTURES);

/** One recognised gesture as the core forwards it in "gesture.detected". */
export const DetectedGesture = z.object({
  gesture: Gesture,
  confidence: z.number().min(0).max(1),
  handedness: z.enum(["LEFT", "RIGHT"]).optional(),
  source: z.enum(["DYNAMIC", "CANNED"]),
});
