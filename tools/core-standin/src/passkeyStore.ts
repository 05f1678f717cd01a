// The passkeys of the family's parents and the ceremonies under way.
import { randomUUID } from "node:crypto";

import type { PasskeyCredential } from "@pellora/contracts";

import { makeRoomFor } from "./ownerCap";

/** A stored passkey: what the front end sees and what verification needs. */
export interface StoredPasskey extends PasskeyCredential {
  /** COSE public key, base64url. */
  publicKey: string;
  counter: number;
  revoked: boolean;
}

export interface Ceremony {
  id: string;
  kind: "registration" | "authentication";
  challenge: string;
  /** The person who registers; for a sign-in the person asked for, if any. */
  userId: string | null;
  /** The kiosk page that started a sign-in. */
  kioskSessionId: string | null;
  /** The signed-in person who started the ceremony; null for a sign-in, which nobody has yet. */
  startedBy: string | null;
  expiresAt: number;
}

/** How long a ceremony may take, as long as the browser's own time-out and a little more. */
export const CEREMONY_TTL_MS = 5 * 60 * 1000;
/**
 * Ceremonies under way at once: sign-ins started without a session, and those of each signed-in
 * person apart. Starting one more drops the oldest of the same kind of starter only, so that no
 * stream of sign-in requests ends a parent's registration.
 */
export const MAX_ANONYMOUS_CEREMONIES = 100;
export const MAX_CEREMONIES_PER_PERSON = 10;

export class PasskeyStore {
  readonly credentials: StoredPasskey[] = [];
  private readonly ceremonies = new Map<string, Ceremony>();

  constructor(private readonly now: () => number = Date.now) {}

  startCeremony(fields: Omit<Ceremony, "id" | "expiresAt">): Ceremony {
    const now = this.now();
    for (const [id, c] of this.ceremonies) if (c.expiresAt <= now) this.ceremonies.delete(id);
    const starter = fields.startedBy;
    makeRoomFor(
      this.ceremonies,
      (c) => c.startedBy === starter,
      starter === null ? MAX_ANONYMOUS_CEREMONIES : MAX_CEREMONIES_PER_PERSON,
    );
    const ceremony: Ceremony = { ...fields, id: randomUUID(), expiresAt: this.now() + CEREMONY_TTL_MS };
    this.ceremonies.set(ceremony.id, ceremony);
    return ceremony;
  }

  /** Takes a ceremony out (each one can be finished once); null when unknown, ended or of another kind. */
  takeCeremony(id: string, kind: Ceremony["kind"]): Ceremony | null {
    const ceremony = this.ceremonies.get(id);
    if (!ceremony) return null;
    this.ceremonies.delete(id);
    if (ceremony.kind !== kind || ceremony.expiresAt <= this.now()) return null;
    return ceremony;
  }

  /** How many ceremonies are kept. */
  get ceremonyCount(): number {
    return this.ceremonies.size;
  }

  /** The usable passkeys of `userId`. */
  activeOf(userId: string): StoredPasskey[] {
    return this.credentials.filter((c) => c.userId === userId && !c.revoked);
  }

  findActive(credentialId: string): StoredPasskey | null {
    return this.credentials.find((c) => c.id === credentialId && !c.revoked) ?? null;
  }
}

/** The record the API shows of a stored passkey. */
export function publicPasskey(stored: StoredPasskey): PasskeyCredential {
  const { id, userId, label, transports, deviceType, backedUp, createdAt, lastUsedAt } = stored;
  return { id, userId, label, transports, deviceType, backedUp, createdAt, lastUsedAt };
}
