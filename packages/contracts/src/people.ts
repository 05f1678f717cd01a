// Records of persons, profiles, sessions and the family.
import { z } from "zod";

import { AvatarValue, Colour, Id, Pin, plainName, Role, SessionScope, Theme, wholeNumber } from "./blocks";
import { PermissionName } from "./permissions";

export const DisplayName = z.string().min(1).max(80);

export const User = z.object({
  id: Id,
  familyId: Id,
  displayName: DisplayName,
  role: Role,
  avatar: AvatarValue.nullable().default(null),
  color: Colour.nullable().default(null),
  theme: Theme.default("SYSTEM"),
  backgroundColor: Colour.nullable().default(null),
  active: z.boolean(),
  permissions: z.array(PermissionName),
  pinConfigured: z.boolean().default(false),
});
export type User = z.infer<typeof User>;

/** One tile of the kiosk's person list; any extra field fails the record. */
export const Profile = z.strictObject({
  id: Id,
  displayName: DisplayName,
  role: Role,
  avatar: AvatarValue.nullable().default(null),
  color: Colour.nullable().default(null),
  active: z.boolean(),
  starTotal: wholeNumber(0),
});
export type Profile = z.infer<typeof Profile>;

export const SessionInfo = z.object({
  parentAuthenticated: z.boolean(),
  parentUserId: Id.nullable(),
});
export type SessionInfo = z.infer<typeof SessionInfo>;

export const Family = z.object({
  id: Id,
  name: z.string().min(1).max(120),
  timezone: z.string().min(1),
  locale: z.string().min(1),
});
export type Family = z.infer<typeof Family>;

/** Body of the route report. */
export const KioskRouteInput = z.object({ route: z.string().min(1) });

export const PinLoginResult = z.object({
  authenticated: z.boolean(),
  sessionToken: z.string().nullable(),
  scope: SessionScope.nullable(),
  role: Role.nullable(),
  userId: z.string().min(1).nullable(),
});
export type PinLoginResult = z.infer<typeof PinLoginResult>;

export const PinLoginInput = z.object({
  userId: Id,
  pin: z.string().optional(),
});
export type PinLoginInput = z.infer<typeof PinLoginInput>;

/** Body of a change to how a person looks on the kiosk; no other field is allowed. */
export const UserPresentationInput = z.strictObject({
  avatar: AvatarValue.nullable().optional(),
  color: Colour.nullable().optional(),
  theme: Theme.optional(),
  backgroundColor: Colour.nullable().optional(),
});
export type UserPresentationInput = z.infer<typeof UserPresentationInput>;

/** Body of a PIN change: the new PIN, or null to remove it. */
export const UserPinInput = z.strictObject({ pin: Pin.nullable() });
export type UserPinInput = z.infer<typeof UserPinInput>;

/** Body of a new person. */
export const UserCreateInput = z.object({
  displayName: plainName(1, 80),
  role: Role,
  avatar: AvatarValue.nullable().optional(),
  color: Colour.nullable().optional(),
  theme: Theme.optional(),
  backgroundColor: Colour.nullable().optional(),
  pin: Pin.optional(),
  permissions: z.array(PermissionName).optional(),
});
export type UserCreateInput = z.infer<typeof UserCreateInput>;

/** Body of a change to a person: only the fields that change; the role never changes. */
export const UserUpdateInput = z.strictObject({
  displayName: plainName(1, 80).optional(),
  avatar: AvatarValue.nullable().optional(),
  color: Colour.nullable().optional(),
  theme: Theme.optional(),
  backgroundColor: Colour.nullable().optional(),
  permissions: z.array(PermissionName).optional(),
  pin: Pin.nullable().optional(),
});
export type UserUpdateInput = z.infer<typeof UserUpdateInput>;
