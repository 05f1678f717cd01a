// The permission names a person can hold; "admin" grants every one of them.
import { z } from "zod/mini";

import type { Role } from "./blocks";

export const PERMISSION_NAMES = [
  "admin",
  "admin.backup",
  "admin.audit",
  "admin.systemLogs",
  "admin.update",
  "admin.sync",
  "admin.hardware",
  "admin.runtimeShutdown",
  "admin.runtimeRestart",
  "admin.users.manage",
  "admin.users.delete",
  "admin.integrations",
  "profile.manage",
  "profile.pin.change",
  "admin.calendar",
  "calendar.create",
  "calendar.editOwn",
  "calendar.editAll",
  "calendar.deleteOwn",
  "calendar.deleteAll",
  "calendar.google",
  "admin.task",
  "task.complete",
  "task.verify",
  "task.verifyOwnCreated",
  "task.create",
  "task.createSelf",
  "task.editOwn",
  "task.deleteOwn",
  "task.claim",
  "admin.timetables",
  "timetable.edit",
  "admin.routines",
  "noteBoard.manage",
  "dashboard.editOwn",
  "dashboard.editFamily",
  "nfc.manage",
] as const;

export const PermissionName = z.enum(PERMISSION_NAMES);
export type PermissionName = z.infer<typeof PermissionName>;

/** The rights a person of each role starts with. */
const ROLE_DEFAULTS: Record<Role, readonly PermissionName[]> = {
  PARENT: [
    "admin",
    "task.complete",
    "task.verify",
    "task.verifyOwnCreated",
    "admin.calendar",
    "admin.timetables",
    "profile.manage",
  ],
  CHILD: ["task.complete", "task.createSelf", "timetable.edit"],
};

/** The rights a person of `role` starts with (a new list each call). */
export function defaultPermissionsForRole(role: Role): PermissionName[] {
  return [...ROLE_DEFAULTS[role]];
}
