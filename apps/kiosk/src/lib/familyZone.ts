// The family's time zone: the one zone in which everything the family sees or enters is shown and
// read, whatever zone the screen itself is set to. It is fed once from the family record and read
// by the date helpers; until the record arrives (or when it names no zone this platform knows)
// the family lives in "Europe/Berlin".
import { isKnownTimeZone as isTimeZone } from "@pellora/contracts";
import { useSyncExternalStore } from "react";

export const DEFAULT_FAMILY_ZONE = "Europe/Berlin";

let zone = DEFAULT_FAMILY_ZONE;
const listeners = new Set<() => void>();

/** The family's zone now. */
export function familyZone(): string {
  return zone;
}

/** Takes the zone of the family record; an absent or unknown zone means "Europe/Berlin". */
export function setFamilyZone(next: string | null | undefined): void {
  const known = next && isTimeZone(next) ? next : DEFAULT_FAMILY_ZONE;
  if (known === zone) return;
  zone = known;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The family's zone; the component renders anew when it changes. */
export function useFamilyZone(): string {
  return useSyncExternalStore(subscribe, familyZone, familyZone);
}
