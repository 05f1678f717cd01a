// Messages of the core's UI event socket (/ws): what changed, who the camera recognised, which
// hand gestures it saw. The socket only sends; the front end never writes to it.
import { z } from "zod/mini";

export const UiEvent = z.object({
  id: z.string().check(z.minLength(1)),
  name: z.string().check(z.minLength(1)),
  /** As the core writes it; not checked further. */
  occurredAt: z.string(),
  /** The key must be present. */
  familyId: z.nullable(z.string().check(z.minLength(1))),
  actorUserId: z.optional(z.nullable(z.string().check(z.minLength(1)))),
  correlationId: z.optional(z.nullable(z.string())),
  payload: z.optional(z.unknown()),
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
  confidence: z.number().check(z.minimum(0), z.maximum(1)),
  handedness: z.optional(z.enum(["LEFT", "RIGHT"])),
  source: z.enum(["DYNAMIC", "CANNED"]),
});
