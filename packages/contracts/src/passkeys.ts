// Records of passkeys and their ceremonies: sign-in with a passkey and a parent's passkeys.
import { z } from "zod/mini";

import { DateTime, Id, plainName } from "./blocks";

const label = plainName(1, 80);
const kioskSessionId = z.string().check(z.trim(), z.minLength(1));
const remoteDevice = z.literal("remoteDevice");

export const PasskeyTransport = z.enum(["internal", "usb", "nfc", "ble", "hybrid"]);

export const PasskeyCredential = z.object({
  id: Id,
  userId: Id,
  label: z.string().check(z.minLength(1)),
  transports: z.array(PasskeyTransport),
  deviceType: z.nullable(z.enum(["singleDevice", "multiDevice"])),
  backedUp: z.boolean(),
  createdAt: DateTime,
  lastUsedAt: z.nullable(DateTime),
});
export type PasskeyCredential = z.infer<typeof PasskeyCredential>;

/** The core's half of a ceremony: `options` go unchanged to the browser's passkey helper. */
export const PasskeyCeremony = z.object({ ceremonyId: Id, options: z.unknown() });
export type PasskeyCeremony = z.infer<typeof PasskeyCeremony>;

export const PasskeyAuthenticationOptionsInput = z.object({
  kioskSessionId,
  userId: z.optional(Id),
  preferredAuthenticatorType: z.optional(remoteDevice),
});
export type PasskeyAuthenticationOptionsInput = z.infer<typeof PasskeyAuthenticationOptionsInput>;

/** `response`: the assertion in the WebAuthn JSON form, as the passkey helper returns it. */
export const PasskeyAuthenticationVerifyInput = z.object({
  ceremonyId: Id,
  kioskSessionId,
  response: z.looseObject({ id: z.string().check(z.minLength(1)) }),
});
export type PasskeyAuthenticationVerifyInput = z.infer<typeof PasskeyAuthenticationVerifyInput>;

export const PasskeyAuthenticationResult = z.object({
  authenticated: z.literal(true),
  sessionToken: z.string().check(z.minLength(1)),
  userId: Id,
});
export type PasskeyAuthenticationResult = z.infer<typeof PasskeyAuthenticationResult>;

export const PasskeyRegistrationOptionsInput = z.object({
  userId: Id,
  preferredAuthenticatorType: z.optional(remoteDevice),
});
export type PasskeyRegistrationOptionsInput = z.infer<typeof PasskeyRegistrationOptionsInput>;

/** `response`: the new credential in the WebAuthn JSON form, as the passkey helper returns it. */
export const PasskeyRegistrationVerifyInput = z.object({
  ceremonyId: Id,
  response: z.looseObject({ id: z.string().check(z.minLength(1)) }),
  label: z.optional(label),
});
export type PasskeyRegistrationVerifyInput = z.infer<typeof PasskeyRegistrationVerifyInput>;

export const PasskeyRegistrationResult = z.object({ verified: z.literal(true), credentialId: Id, userId: Id });
export type PasskeyRegistrationResult = z.infer<typeof PasskeyRegistrationResult>;

export const PasskeyRenameInput = z.object({ label });
export type PasskeyRenameInput = z.infer<typeof PasskeyRenameInput>;
