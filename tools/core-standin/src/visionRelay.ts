// What the stand-in does with the vision sidecar's events on /ws/vision: a recognised face
// becomes "person.identified" and recognised gestures "gesture.detected" on the UI socket.
import { DetectedGesture } from "@pellora/contracts";
import { z } from "zod";

import type { ApiState } from "./state";

const FaceIdentified = z.object({
  type: z.literal("vision.face.identified"),
  payload: z.object({
    candidates: z.array(z.object({ faceIdentityId: z.string(), confidence: z.number().min(0).max(1) })).min(1),
  }),
});

const GestureDetected = z.object({
  type: z.literal("vision.gesture.detected"),
  payload: z.object({ gestures: z.array(DetectedGesture).min(1) }),
});

/** Handles one text message of the vision sidecar; returns what it did, for the log. */
export function relayVisionMessage(state: ApiState, text: string): string {
  let message: unknown;
  try {
    message = JSON.parse(text);
  } catch {
    return "vision sent a message that is not JSON";
  }
  const face = FaceIdentified.safeParse(message);
  if (face.success) {
    // The best candidate whose face belongs to an active member of the family.
    const ranked = [...face.data.payload.candidates].sort((a, b) => b.confidence - a.confidence);
    for (const candidate of ranked) {
      const identity = state.data.faceIdentities.find((f) => f.id === candidate.faceIdentityId);
      const member = identity && state.data.members.find((m) => m.user.id === identity.userId && m.user.active);
      if (member) {
        state.uiEvents.publish("person.identified", { userId: member.user.id, confidence: candidate.confidence });
        return `vision identified ${member.user.id}`;
      }
    }
    return "vision identified a face of nobody in the family";
  }
  const gesture = GestureDetected.safeParse(message);
  if (gesture.success) {
    state.uiEvents.publish("gesture.detected", { gestures: gesture.data.payload.gestures });
    return `vision saw ${gesture.data.payload.gestures.map((g) => g.gesture).join(",")}`;
  }
  const type = typeof message === "object" && message !== null ? (message as { type?: unknown }).type : undefined;
  return `vision event ${typeof type === "string" ? type : "(untyped)"}`;
}
