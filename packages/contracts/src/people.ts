// Records of persons, profiles, sessions and the family.
import { z } from "zod/mini";

import { AvatarValue, Colour, Id, Pin, plainName, Role, SessionScope, Theme, wholeNumber } from "./blocks";
import { PermissionName } from "./permissions";

export const DisplayName = z.string().check(z.minLength(1), z.maxLength(80));

export const User = z.object({
  id: Id,
  familyId: Id,
  displayName: DisplayName,
  role: Role,
  avatar: z._default(z.nullable(AvatarValue), null),
  color: z._default(z.nullable(Colour), null),
  theme: z._default(Theme, "SYSTEM"),
  backgroundColor: z._default(z.nullable(Colour), null),
  active: z.boolean(),
  permissions: z.array(PermissionName),
  pinConfigured: z._default(z.boolean(), false),
});
export type User = z.infer<typeof User>;

/** One tile of the kiosk's person list; any extra field fails the record. */
export const Profile = z.strictObject({
  id: Id,
  displayName: DisplayName,
  role: Role,
  avatar: z._default(z.nullable(AvatarValue), null),
  color: z._default(z.nullable(Colour), null),
  active: z.boolean(),
  starTotal: wholeNumber(0),
});
export type Profile = z.infer<typeof Profile>;

export const SessionInfo = z.object({
  parentAuthenticated: z.boolean(),
  parentUserId: z.nullable(Id),
});
export type SessionInfo = z.infer<typeof SessionInfo>;

export const Family = z.object({
  id: Id,
  name: z.string().check(z.minLength(1), z.maxLength(120)),
  timezone: z.string().check(z.minLength(1)),
  locale: z.string().check(z.minLength(1)),
});
export type Family = z.infer<typeof Family>;

/** Body of the route report. */
export const KioskRouteInput = z.object({ route: z.string().check(z.minLength(1)) });

export const PinLoginResult = z.object({
  authenticated: z.boolean(),
  sessionToken: z.nullable(z.string()),
  scope: z.nullable(SessionScope),
  role: z.nullable(Role),
  userId: z.nullable(z.string().check(z.minLength(1))),
});
export type PinLoginResult = z.infer<typeof PinLoginResult>;

export const PinLoginInput = z.object({
  userId: Id,
  pin: z.optional(z.string()),
});
export type PinLoginInput = z.infer<typeof PinLoginInput>;

/** Body of a change to how a person looks on the kiosk; no other field is allowed. */
export const UserPresentationInput = z.strictObject({
  avatar: z.optional(z.nullable(AvatarValue)),
  color: z.optional(z.nullable(Colour)),
  theme: z.optional(Theme),
  backgroundColor: z.optional(z.nullable(Colour)),
});
export type UserPresentationInput = z.infer<typeof UserPresentationInput>;

/** Body of a PIN change: the new PIN, or null to remove it. */
export const UserPinInput = z.strictObject({ pin: z.nullable(Pin) });
export type UserPinInput = z.infer<typeof UserPinInput>;

/** Body of a new person. */
export const UserCreateInput = z.object({
  displayName: plainName(1, 80),
  role: Role,
  avatar: z.optional(z.nullable(AvatarValue)),
  color: z.optional(z.nullable(Colour)),
  theme: z.optional(Theme),
  backgroundColor: z.optional(z.nullable(Colour)),
  pin: z.optional(Pin),
  permissions: z.optional(z.array(PermissionName)),
});
export type UserCreateInput = z.infer<typeof UserCreateInput>;

/** Body of a change to a person: only the fields that change; the role never changes. */
export const UserUpdateInput = z.strictObject({
  displayName: z.optional(plainName(1, 80)),
  avatar: z.optional(z.nullable(AvatarValue)),
  color: z.optional(z.nullable(Colour)),
  theme: z.optional(Theme),
  backgroundColor: z.optional(z.nullable(Colour)),
  permissions: z.optional(z.array(PermissionName)),
  pin: z.optional(z.nullable(Pin)),
});
export type UserUpdateInput = z.infer<typeof UserUpdateInput>;
