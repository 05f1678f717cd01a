// Which permissions each guarded parent page needs, and where a sign-in may lead back to.

/** Route prefixes of the parent area and the permissions of which one suffices, first match counts. */
export const parentRoutePermissions: readonly (readonly [prefix: string, permissions: readonly string[]])[] = [
  ["/parents/tasks", ["admin.task", "admin"]],
  ["/parents/routines", ["admin.routines", "admin"]],
  ["/parents/people", ["admin", "admin.users.manage", "admin.users.delete"]],
  ["/parents/integrations", ["admin.integrations", "admin"]],
  ["/parents/audit", ["admin.audit", "admin"]],
  ["/parent/calendars", ["admin.calendar", "admin"]],
  ["/parent/timetables", ["admin.timetables", "admin"]],
  ["/parent/profiles", ["admin", "admin.users.manage", "admin.users.delete"]],
  ["/parent/settings/system", ["admin", "admin.runtimeShutdown", "admin.runtimeRestart"]],
  ["/parent/settings/backup", ["admin", "admin.runtimeShutdown", "admin.runtimeRestart"]],
  ["/parent/settings/hardware", ["admin.hardware", "admin"]],
  ["/parent/settings/logs", ["admin.systemLogs", "admin"]],
];

/** The permissions `path` needs: those of the first matching prefix, else `admin`. */
export function permissionsForPath(path: string): readonly string[] {
  for (const [prefix, permissions] of parentRoutePermissions) {
    if (path === prefix || path.startsWith(`${prefix}/`)) return permissions;
  }
  return ["admin"];
}

/** The `redirect` value to follow after a sign-in on "/parents", or null. */
export function safeParentRedirect(value: string | null | undefined): string | null {
  if (!value) return null;
  if (value === "/parents" || value.startsWith("/parents?")) return null;
  if (value === "/" || ["/profile/", "/parent/", "/parents/"].some((p) => value.startsWith(p))) return value;
  return null;
}

/** "/parents?redirect=" and the given path, query and fragment as one encoded value. */
export function parentLoginHref(pathWithQueryAndHash: string): string {
  return `/parents?redirect=${encodeURIComponent(pathWithQueryAndHash)}`;
}
