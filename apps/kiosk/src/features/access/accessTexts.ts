// Texts of the identification page: poses, rejection reasons and passkey descriptions.
import type { PasskeyCredential } from "@pellora/contracts";

import { ownMessageText } from "../../api/errors";

const POSES: Record<string, string> = { FRONTAL: "Geradeaus", LEFT: "Leicht links", RIGHT: "Leicht rechts" };

export function poseText(pose: string | null | undefined): string {
  return pose ? (POSES[pose] ?? pose) : "-";
}

const REASONS: Record<string, string> = {
  face_count_not_one: "Bitte nur eine Person vor die Kamera.",
  face_quality_rejected: "Mehr Licht, näher an die Kamera, ruhig halten.",
  face_too_small: "Bitte näher an die Kamera.",
  face_too_dark: "Bitte mehr Licht aufs Gesicht.",
  face_too_blurry: "Bitte Kopf ruhig halten.",
  empty_face_crop: "Bitte Gesicht mittig vor die Kamera.",
  model_version_mismatch: "Vision Modell passt nicht zur Session.",
};

/** What the parent is told about the sidecar's last rejection. */
export function enrollmentReasonText(reason: string | null | undefined): string {
  if (!reason) return "-";
  return Object.prototype.hasOwnProperty.call(REASONS, reason) ? REASONS[reason]! : reason;
}

export function passkeyDeviceText(passkey: Pick<PasskeyCredential, "deviceType" | "backedUp">): string {
  if (passkey.deviceType === "multiDevice") return passkey.backedUp ? "Synchronisiert" : "Multi-Device";
  if (passkey.deviceType === "singleDevice") return "Dieses Gerät";
  return passkey.backedUp ? "Backup" : "Credential";
}

export function passkeyTransportText(transports: readonly string[]): string {
  if (transports.length === 0) return "Transport unbekannt";
  return transports
    .map((t) => (t === "hybrid" ? "Smartphone" : t === "internal" ? "Plattform" : t.toUpperCase()))
    .join(", ");
}

/**
 * The line of a failed passkey action: the failure's own message (the core's, the browser's for a
 * refusal, the answer check's), or "Aktion fehlgeschlagen." for one without.
 */
export function failureText(error: unknown): string {
  return ownMessageText(error, "Aktion fehlgeschlagen.");
}
