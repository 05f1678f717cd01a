// PIN checks as a core must make them: compared in constant time, and a person's repeated
// failures answered with a growing wait during which no PIN of theirs is tried at all.
import { createHash, timingSafeEqual } from "node:crypto";

/** Failures a person may have before the first wait: the third wrong PIN starts it. */
export const FREE_FAILURES = 3;
/** The first wait; each further failure doubles it, up to `MAX_WAIT_MS`. */
export const FIRST_WAIT_MS = 1_000;
export const MAX_WAIT_MS = 5 * 60_000;

const digest = (text: string) => createHash("sha256").update(text, "utf8").digest();

/** True when `given` equals `expected`; the time taken does not depend on where they differ. */
export function pinMatches(expected: string, given: string | undefined): boolean {
  return timingSafeEqual(digest(expected), digest(given ?? ""));
}

interface Failures {
  count: number;
  lockedUntil: number;
}

export type PinVerdict = { ok: true } | { ok: false; waitMs: number };

/** Remembers failed PIN sign-ins per person. */
export class PinThrottle {
  private readonly failures = new Map<string, Failures>();

  constructor(private readonly now: () => number = Date.now) {}

  /** How long `userId` must still wait before a PIN is tried; 0 when they may try now. */
  waitFor(userId: string): number {
    const entry = this.failures.get(userId);
    return entry ? Math.max(0, entry.lockedUntil - this.now()) : 0;
  }

  /** Records the outcome of a tried PIN; returns the wait a failure starts (0 for none). */
  record(userId: string, ok: boolean): number {
    if (ok) {
      this.failures.delete(userId);
      return 0;
    }
    const entry = this.failures.get(userId) ?? { count: 0, lockedUntil: 0 };
    entry.count += 1;
    const over = entry.count - FREE_FAILURES;
    const wait = over < 0 ? 0 : Math.min(MAX_WAIT_MS, FIRST_WAIT_MS * 2 ** over);
    entry.lockedUntil = this.now() + wait;
    this.failures.set(userId, entry);
    return wait;
  }
}
