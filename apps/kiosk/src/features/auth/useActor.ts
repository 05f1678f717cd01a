// The signed-in person, for the pages that load that person's permissions.
import { useKioskSessionStore } from "./kioskSession";

export function useActor(): { actorId: string | null } {
  return { actorId: useKioskSessionStore((s) => s.sessionUserId) };
}
