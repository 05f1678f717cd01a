// The person the camera recognized last: set from a "person.identified" event, highlighted on the
// family home for eight seconds, then cleared. Every reader and writer goes through this file; the
// two fields themselves sit in the kiosk session store.
import { useEffect } from "react";

import { useKioskSessionStore } from "../auth";

/** How long a recognized person stays highlighted. */
export const RECOGNIZED_HIGHLIGHT_MS = 8000;

/** Marks `userId` as recognized from `now` on, replacing any earlier recognition. */
export function markRecognized(userId: string, now: number): void {
  useKioskSessionStore.getState().setRecognizedProfile(userId, now + RECOGNIZED_HIGHLIGHT_MS);
}

/** The recognized profile while its highlight lasts, else null. */
export function activeRecognition(
  id: string | null,
  expiresAt: number | null,
  now: number = Date.now(),
): string | null {
  return id !== null && expiresAt !== null && expiresAt > now ? id : null;
}

/**
 * The recognized profile while its highlight lasts, else null. While a highlight is shown, a timer
 * for the time left clears it from the store, so the page draws again when it ends.
 */
export function useRecognizedProfile(): string | null {
  const id = useKioskSessionStore((s) => s.recognizedProfileId);
  const expiresAt = useKioskSessionStore((s) => s.recognizedProfileExpiresAt);
  useEffect(() => {
    if (expiresAt === null) return;
    const timer = setTimeout(
      () => useKioskSessionStore.getState().setRecognizedProfile(null, null),
      Math.max(0, expiresAt - Date.now()),
    );
    return () => clearTimeout(timer);
  }, [expiresAt]);
  return activeRecognition(id, expiresAt);
}
