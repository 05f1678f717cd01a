// Sign-in sessions: a random token per session, its person and scope, and an end time.
import { randomBytes } from "node:crypto";

import type { SessionScope } from "@pellora/contracts";

export interface Session {
  userId: string;
  scope: SessionScope;
  /** Milliseconds since the epoch after which the token is no longer accepted. */
  expiresAt: number;
}

/** How long a session lasts unless the settings say otherwise: 12 hours. */
export const DEFAULT_SESSION_TTL_MS = 12 * 60 * 60 * 1000;
/** Sessions kept at once; opening one more ends the oldest. */
export const MAX_SESSIONS = 1000;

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
    while (this.sessions.size >= MAX_SESSIONS) this.sessions.delete(this.sessions.keys().next().value!);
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

  /** Ends every session of `userId` (a removed person, a revoked right). */
  closeAllOf(userId: string): void {
    for (const [token, s] of this.sessions) if (s.userId === userId) this.sessions.delete(token);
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
