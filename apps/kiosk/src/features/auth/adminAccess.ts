// Who sees the way into the parent area's administration from the session bar and the home page.
import type { User } from "@pellora/contracts";

type Holder = Pick<User, "role" | "permissions"> | null | undefined;

const BADGE_PERMISSIONS = new Set(["admin", "profile.manage", "profile.pin.change", "task.create"]);
const HOME_PERMISSIONS = new Set(["admin", "profile.manage", "task.create"]);

/** A parent holding one of `names` or any "admin." permission. */
function parentHoldsAny(user: Holder, names: ReadonlySet<string>): boolean {
  if (!user || user.role !== "PARENT") return false;
  return user.permissions.some((p) => names.has(p) || p.startsWith("admin."));
}

/** A parent holding `admin`, any "admin." permission, `profile.manage`, `profile.pin.change` or `task.create`. */
export function hasAdminAreaAccess(user: Holder): boolean {
  return parentHoldsAny(user, BADGE_PERMISSIONS);
}

/** The home page's admin button: a parent holding `admin`, any "admin." permission, `profile.manage` or `task.create`. */
export function canOpenAdminArea(user: Holder): boolean {
  return parentHoldsAny(user, HOME_PERMISSIONS);
}
