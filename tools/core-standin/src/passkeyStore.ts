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
 * Ceremonies under way at once. A signed-in person's own (registrations) are capped per person:
 * starting one more drops that person's oldest only. Sign-ins, which nobody has yet, are capped per
 * kiosk page (a page's new attempt replaces its oldest, as the browser drops the earlier one too)
 * and in total; at the total a page still replaces its own oldest, while a page without one is
 * turned away rather than ending another's ceremony under way. So no stream of sign-in requests ends
 * a parent's sign-in or registration.
 */
export const MAX_ANONYMOUS_CEREMONIES = 100;
export const MAX_CEREMONIES_PER_KIOSK_PAGE = 5;
export const MAX_CEREMONIES_PER_PERSON = 10;

export class PasskeyStore {
  readonly credentials: StoredPasskey[] = [];
  private readonly ceremonies = new Map<string, Ceremony>();

  constructor(private readonly now: () => number = Date.now) {}

  /** Starts a ceremony; null when the sign-ins under way have reached their bound. */
  startCeremony(fields: Omit<Ceremony, "id" | "expiresAt">): Ceremony | null {
    const now = this.now();
    for (const [id, c] of this.ceremonies) if (c.expiresAt <= now) this.ceremonies.delete(id);
    const starter = fields.startedBy;
    if (starter !== null) {
      makeRoomFor(this.ceremonies, (c) => c.startedBy === starter, MAX_CEREMONIES_PER_PERSON);
    } else {
      const page = fields.kioskSessionId;
      const pages = (c: Ceremony) => c.startedBy === null && c.kioskSessionId !== null && c.kioskSessionId === page;
      makeRoomFor(this.ceremonies, pages, MAX_CEREMONIES_PER_KIOSK_PAGE);
      let anonymous = 0;
      for (const c of this.ceremonies.values()) if (c.startedBy === null) anonymous += 1;
      if (anonymous >= MAX_ANONYMOUS_CEREMONIES) {
        // At the bound a page may still replace its own oldest; a page without one waits.
        const own = [...this.ceremonies].find(([, c]) => pages(c));
        if (!own) return null;
        this.ceremonies.delete(own[0]);
      }
    }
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
