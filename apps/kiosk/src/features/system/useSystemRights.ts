// What the signed-in parent may do on the system pages, from their entry in the `users` list.

import { useKioskSessionStore } from "../auth";
import { useUsers } from "../people";
export interface SystemRights {
  maySync: boolean;
  mayBackUp: boolean;
  mayUpdate: boolean;
  /** Only the right itself: `admin` alone does not let anyone end the application. */
  mayShutDown: boolean;
  mayRestart: boolean;
}

/** The flags of the system page from a person's permission names. */
export function systemRightsOf(permissions: readonly string[]): SystemRights {
  const admin = permissions.includes("admin");
  return {
    maySync: admin || permissions.includes("admin.sync"),
    mayBackUp: admin || permissions.includes("admin.backup"),
    mayUpdate: admin || permissions.includes("admin.update"),
    mayShutDown: permissions.includes("admin.runtimeShutdown"),
    mayRestart: permissions.includes("admin.runtimeRestart"),
  };
}

export function useSystemRights(token: string | null): SystemRights {
  const userId = useKioskSessionStore((s) => s.sessionUserId);
  const users = useUsers(token);
  const me = users.data?.find((u) => u.id === userId);
  return systemRightsOf(me?.permissions ?? []);
}
