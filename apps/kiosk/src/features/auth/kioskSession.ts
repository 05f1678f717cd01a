// Who is logged in on this kiosk page, who the camera recognized, and the event socket's state.
// The session lives in memory only; only the kiosk page id is kept in session storage.
import type { SessionScope } from "@pellora/contracts";
import { create } from "zustand";

import { randomUuid } from "../../lib/uuid";

export type EventSocketStatus = "connecting" | "open" | "closed";

export interface KioskSessionState {
  recognizedProfileId: string | null;
  recognizedProfileExpiresAt: number | null;
  kioskSessionId: string;
  sessionToken: string | null;
  sessionUserId: string | null;
  sessionScope: SessionScope | null;
  eventSocketStatus: EventSocketStatus;
  lastUiEventName: string | null;
  lastUiEventAt: string | null;
  lastUiGestureSummary: string | null;
  setRecognizedProfile(profileId: string | null, expiresAt: number | null): void;
  setSession(token: string | null, userId: string | null, scope: SessionScope | null): void;
  setParentSession(token: string | null, userId: string | null): void;
  setEventSocketStatus(status: EventSocketStatus): void;
  setLastUiEvent(name: string | null, occurredAt: string | null, gestureSummary?: string | null): void;
}

export const KIOSK_SESSION_ID_KEY = "pellora.kioskSessionId";
export const LEGACY_KIOSK_SESSION_ID_KEY = "vessa.kioskSessionId";

function readKey(storage: Storage | null, key: string): string | null {
  try {
    const value = storage?.getItem(key);
    return value ? value : null;
  } catch {
    return null;
  }
}

function writeKey(storage: Storage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // Storage that refuses writes only costs the id's persistence.
  }
}

/** The id of this kiosk page: kept in session storage, taken over from the older key, else new. */
export function resolveKioskSessionId(storage: Storage | null, now: () => number = Date.now): string {
  const current = readKey(storage, KIOSK_SESSION_ID_KEY);
  if (current) return current;
  const legacy = readKey(storage, LEGACY_KIOSK_SESSION_ID_KEY);
  if (legacy) {
    writeKey(storage, KIOSK_SESSION_ID_KEY, legacy);
    return legacy;
  }
  const fresh = randomUuid() ?? `kiosk-session-${now()}`;
  writeKey(storage, KIOSK_SESSION_ID_KEY, fresh);
  return fresh;
}

function pageSessionStorage(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

export const useKioskSessionStore = create<KioskSessionState>()((set) => ({
  recognizedProfileId: null,
  recognizedProfileExpiresAt: null,
  kioskSessionId: resolveKioskSessionId(pageSessionStorage()),
  sessionToken: null,
  sessionUserId: null,
  sessionScope: null,
  eventSocketStatus: "closed",
  lastUiEventName: null,
  lastUiEventAt: null,
  lastUiGestureSummary: null,
  setRecognizedProfile: (profileId, expiresAt) =>
    set({ recognizedProfileId: profileId, recognizedProfileExpiresAt: expiresAt }),
  setSession: (token, userId, scope) => set({ sessionToken: token, sessionUserId: userId, sessionScope: scope }),
  setParentSession: (token, userId) =>
    set({
      sessionToken: token,
      sessionUserId: userId,
      sessionScope: typeof token === "string" && token !== "" ? "PARENT" : null,
    }),
  setEventSocketStatus: (status) => set({ eventSocketStatus: status }),
  setLastUiEvent: (name, occurredAt, gestureSummary) =>
    set({ lastUiEventName: name, lastUiEventAt: occurredAt, lastUiGestureSummary: gestureSummary ?? null }),
}));

/** Ends any session, parent or personal. */
export function clearKioskSession(): void {
  useKioskSessionStore.getState().setParentSession(null, null);
}
