// Who sees the way into the parent area's administration from the session bar.
import type { User } from "@pellora/contracts";

const BADGE_PERMISSIONS = new Set(["admin", "profile.manage", "profile.pin.change", "task.create"]);

/** A parent holding `admin`, any "admin." permission, `profile.manage`, `profile.pin.change` or `task.create`. */
export function hasAdminAreaAccess(user: Pick<User, "role" | "permissions"> | null | undefined): boolean {
  if (!user || user.role !== "PARENT") return false;
  return user.permissions.some((p) => BADGE_PERMISSIONS.has(p) || p.startsWith("admin."));
}
