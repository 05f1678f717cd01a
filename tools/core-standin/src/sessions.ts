// Sign-in sessions: a random token per session, its person and scope, and an end time.
import { randomBytes } from "node:crypto";

import type { SessionScope } from "@pellora/contracts";

import { makeRoomFor } from "./ownerCap";

export interface Session {
  userId: string;
  scope: SessionScope;
  /** Milliseconds since the epoch after which the token is no longer accepted. */
  expiresAt: number;
}

/** How long a session lasts unless the settings say otherwise: 12 hours. */
export const DEFAULT_SESSION_TTL_MS = 12 * 60 * 60 * 1000;
/** Sessions kept at once per person; opening one more ends that person's oldest. */
export const MAX_SESSIONS_PER_PERSON = 100;

export class SessionStore {
  private readonly sessions = new Map<string, Session>();

  constructor(
    private readonly ttlMs: number = DEFAULT_SESSION_TTL_MS,
    private readonly now: () => number = Date.now,
  ) {}

  /** Opens a session and returns its token. */
  open(userId: string, scope: SessionScope): string {
    // Ended sessions go when a new one opens, so that they never pile up.
    const now = this.now();
    for (const [token, s] of this.sessions) if (s.expiresAt <= now) this.sessions.delete(token);
    // However many sessions one person opens, nobody else's session ends for them.
    makeRoomFor(this.sessions, (s) => s.userId === userId, MAX_SESSIONS_PER_PERSON);
    const token = randomBytes(32).toString("hex");
    this.sessions.set(token, { userId, scope, expiresAt: this.now() + this.ttlMs });
    return token;
  }

  /** The live session of `token`; an ended one is forgotten and gives null. */
  find(token: string): Session | null {
    const session = this.sessions.get(token);
    if (!session) return null;
    if (session.expiresAt <= this.now()) {
      this.sessions.delete(token);
      return null;
    }
    return session;
  }

  /** Ends the session of `token`. */
  close(token: string): void {
    this.sessions.delete(token);
  }

  /**
   * Ends every session of `userId` (a removed person, a changed PIN or rights) but the one of
   * `keep`: the person's own session that made the change.
   */
  closeAllOf(userId: string, keep: string | null = null): void {
    for (const [token, s] of this.sessions) if (s.userId === userId && token !== keep) this.sessions.delete(token);
  }

  /** How many sessions are kept. */
  get size(): number {
    return this.sessions.size;
  }

  /** Lets every session end now; for tests. */
  expireAll(): void {
    this.sessions.clear();
  }
}
