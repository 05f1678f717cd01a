// Passkeys: registration by a parent, sign-in with a passkey (always a parent session), and the
// list, renaming and removal of a person's passkeys. Ceremonies are verified with
// @simplewebauthn/server against the relying party id and page origins of the settings.
import {
  listEnvelope,
  PasskeyAuthenticationOptionsInput,
  PasskeyAuthenticationResult,
  PasskeyAuthenticationVerifyInput,
  PasskeyCeremony,
  PasskeyCredential,
  PasskeyRegistrationOptionsInput,
  PasskeyRegistrationResult,
  PasskeyRegistrationVerifyInput,
  PasskeyRenameInput,
  singleEnvelope,
} from "@pellora/contracts";
import {
  type AuthenticationResponseJSON,
  type AuthenticatorTransportFuture,
  generateAuthenticationOptions,
  generateRegistrationOptions,
  type RegistrationResponseJSON,
  verifyAuthenticationResponse,
  verifyRegistrationResponse,
} from "@simplewebauthn/server";
import { isoBase64URL } from "@simplewebauthn/server/helpers";

import { publicPasskey, type StoredPasskey } from "../passkeyStore";
import { requireParent, requireParentWith } from "../rights";
import { ApiFailure, parseBody, type Route } from "../router";
import type { ApiState } from "../state";
import { memberOf, recordActivity } from "./members";

const refusedPasskey = () => new ApiFailure(400, "PASSKEY_NOT_VERIFIED", "Der Passkey konnte nicht bestätigt werden.");
const endedCeremony = () =>
  new ApiFailure(400, "PASSKEY_CEREMONY_INVALID", "Die Passkey-Anfrage ist abgelaufen. Bitte erneut versuchen.");

/** The longest kiosk page id or person id a sign-in ceremony keeps. */
const MAX_KEPT_ID = 200;

const TRANSPORTS = new Set(["internal", "usb", "nfc", "ble", "hybrid"]);
const knownTransports = (list: readonly string[] | undefined) =>
  (list ?? []).filter((t): t is StoredPasskey["transports"][number] => TRANSPORTS.has(t));

/** Who may manage the passkeys of `userId`: that parent, or a parent who manages people. */
function requirePasskeyManager(state: ApiState, session: Parameters<typeof requireParent>[1], userId: string) {
  const actor = requireParent(state, session);
  if (actor.user.id !== userId) requireParentWith(state, session, ["admin.users.manage"]);
  const owner = memberOf(state, userId);
  if (owner.user.role !== "PARENT") {
    throw new ApiFailure(400, "PASSKEY_PARENT_ONLY", "Passkeys gibt es nur für Elternteile.");
  }
  return owner;
}

export const passkeyRoutes: Route[] = [
  {
    method: "POST",
    pattern: /^\/auth\/passkeys\/registration\/options$/,
    token: "required",
    schema: singleEnvelope(PasskeyCeremony),
    handle: async ({ body, session, state }) => {
      const input = parseBody(PasskeyRegistrationOptionsInput, body);
      const owner = requirePasskeyManager(state, session, input.userId);
      const { rpId, rpName } = state.passkeySettings;
      const options = await generateRegistrationOptions({
        rpName,
        rpID: rpId,
        userName: owner.user.displayName,
        userID: new TextEncoder().encode(owner.user.id),
        attestationType: "none",
        excludeCredentials: state.passkeys.activeOf(owner.user.id).map((c) => ({
          id: c.id,
          transports: c.transports as AuthenticatorTransportFuture[],
        })),
        authenticatorSelection: { residentKey: "required", userVerification: "preferred" },
        preferredAuthenticatorType: input.preferredAuthenticatorType,
      });
      const ceremony = state.passkeys.startCeremony({
        kind: "registration",
        challenge: options.challenge,
        userId: owner.user.id,
        kioskSessionId: null,
        startedBy: session!.userId,
      })!;
      return { data: { ceremonyId: ceremony.id, options } };
    },
  },
  {
    method: "POST",
    pattern: /^\/auth\/passkeys\/registration\/verify$/,
    token: "required",
    schema: singleEnvelope(PasskeyRegistrationResult),
    handle: async ({ body, session, state }) => {
      const input = parseBody(PasskeyRegistrationVerifyInput, body);
      const ceremony = state.passkeys.takeCeremony(input.ceremonyId, "registration");
      if (!ceremony || !ceremony.userId) throw endedCeremony();
      requirePasskeyManager(state, session, ceremony.userId);
      let verification;
      try {
        verification = await verifyRegistrationResponse({
          response: input.response as unknown as RegistrationResponseJSON,
          expectedChallenge: ceremony.challenge,
          expectedOrigin: state.passkeySettings.origins(),
          expectedRPID: state.passkeySettings.rpId,
          requireUserVerification: false,
        });
      } catch {
        throw refusedPasskey();
      }
      if (!verification.verified) throw refusedPasskey();
      const info = verification.registrationInfo;
      if (state.passkeys.credentials.some((c) => c.id === info.credential.id)) {
        throw new ApiFailure(409, "PASSKEY_EXISTS", "Dieser Passkey ist bereits eingerichtet.");
      }
      const transports = knownTransports(
        (input.response as { response?: { transports?: string[] } }).response?.transports ?? info.credential.transports,
      );
      const stored: StoredPasskey = {
        id: info.credential.id,
        userId: ceremony.userId,
        label: input.label ?? "Passkey",
        transports,
        deviceType: info.credentialDeviceType,
        backedUp: info.credentialBackedUp,
        createdAt: new Date(state.now()).toISOString(),
        lastUsedAt: null,
        publicKey: isoBase64URL.fromBuffer(info.credential.publicKey),
        counter: info.credential.counter,
        revoked: false,
      };
      state.passkeys.credentials.push(stored);
      recordActivity(state, session, "PASSKEY_REGISTERED", "PASSKEY_CREDENTIAL", stored.id, {
        targetDisplayName: memberOf(state, stored.userId).user.displayName,
        title: stored.label,
      });
      return { data: { verified: true, credentialId: stored.id, userId: stored.userId } };
    },
  },
  {
    method: "POST",
    pattern: /^\/auth\/passkeys\/authentication\/options$/,
    token: "none",
    schema: singleEnvelope(PasskeyCeremony),
    handle: async ({ body, state }) => {
      const input = parseBody(PasskeyAuthenticationOptionsInput, body);
      // A ceremony keeps both ids until it ends: a page's id is a UUID, a person's id short.
      if (input.kioskSessionId.length > MAX_KEPT_ID || (input.userId?.length ?? 0) > MAX_KEPT_ID) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Die Anfrage ist ungültig.");
      }
      // Without a person the passkey decides who signs in (a discoverable credential).
      const allow = input.userId ? state.passkeys.activeOf(input.userId) : [];
      const options = await generateAuthenticationOptions({
        rpID: state.passkeySettings.rpId,
        userVerification: "preferred",
        allowCredentials: allow.map((c) => ({ id: c.id, transports: c.transports as AuthenticatorTransportFuture[] })),
      });
      const ceremony = state.passkeys.startCeremony({
        kind: "authentication",
        challenge: options.challenge,
        userId: input.userId ?? null,
        kioskSessionId: input.kioskSessionId,
        startedBy: null,
      });
      if (!ceremony) {
        throw new ApiFailure(
          429,
          "TOO_MANY_CEREMONIES",
          "Gerade laufen zu viele Passkey-Anmeldungen. Bitte in einigen Minuten erneut versuchen.",
        );
      }
      return { data: { ceremonyId: ceremony.id, options } };
    },
  },
  {
    method: "POST",
    pattern: /^\/auth\/passkeys\/authentication\/verify$/,
    token: "none",
    schema: singleEnvelope(PasskeyAuthenticationResult),
    handle: async ({ body, state }) => {
      const input = parseBody(PasskeyAuthenticationVerifyInput, body);
      const ceremony = state.passkeys.takeCeremony(input.ceremonyId, "authentication");
      if (!ceremony || ceremony.kioskSessionId !== input.kioskSessionId) throw endedCeremony();
      const stored = state.passkeys.findActive(input.response.id);
      if (!stored || (ceremony.userId !== null && stored.userId !== ceremony.userId)) throw refusedPasskey();
      const owner = state.data.members.find((m) => m.user.id === stored.userId && m.user.active);
      if (!owner || owner.user.role !== "PARENT") throw refusedPasskey();
      let verification;
      try {
        verification = await verifyAuthenticationResponse({
          response: input.response as unknown as AuthenticationResponseJSON,
          expectedChallenge: ceremony.challenge,
          expectedOrigin: state.passkeySettings.origins(),
          expectedRPID: state.passkeySettings.rpId,
          credential: {
            id: stored.id,
            publicKey: isoBase64URL.toBuffer(stored.publicKey),
            counter: stored.counter,
            transports: stored.transports as AuthenticatorTransportFuture[],
          },
          requireUserVerification: false,
        });
      } catch {
        throw refusedPasskey();
      }
      if (!verification.verified) throw refusedPasskey();
      stored.counter = verification.authenticationInfo.newCounter;
      stored.lastUsedAt = new Date(state.now()).toISOString();
      const token = state.sessions.open(stored.userId, "PARENT");
      recordActivity(state, { userId: stored.userId }, "PASSKEY_AUTH_SUCCEEDED", "PASSKEY_CREDENTIAL", stored.id, {
        targetDisplayName: owner.user.displayName,
        title: stored.label,
      });
      return { data: { authenticated: true, sessionToken: token, userId: stored.userId } };
    },
  },
  {
    method: "GET",
    pattern: /^\/users\/([^/]+)\/passkeys$/,
    token: "required",
    schema: listEnvelope(PasskeyCredential),
    handle: ({ params, session, state }) => {
      const owner = requirePasskeyManager(state, session, params[0]!);
      const data = state.passkeys.activeOf(owner.user.id).map(publicPasskey);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/users\/([^/]+)\/passkeys\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(PasskeyCredential),
    handle: ({ params, body, session, state }) => {
      const owner = requirePasskeyManager(state, session, params[0]!);
      const { label } = parseBody(PasskeyRenameInput, body);
      const stored = state.passkeys.activeOf(owner.user.id).find((c) => c.id === params[1]);
      if (!stored) throw new ApiFailure(404, "NOT_FOUND", "Diesen Passkey gibt es nicht.");
      stored.label = label;
      recordActivity(state, session, "PASSKEY_RENAMED", "PASSKEY_CREDENTIAL", stored.id, {
        targetDisplayName: owner.user.displayName,
        title: label,
      });
      return { data: publicPasskey(stored) };
    },
  },
  {
    method: "POST",
    pattern: /^\/users\/([^/]+)\/passkeys\/([^/]+)\/revoke$/,
    token: "required",
    schema: singleEnvelope(PasskeyCredential),
    handle: ({ params, session, state }) => {
      const owner = requirePasskeyManager(state, session, params[0]!);
      const stored = state.passkeys.activeOf(owner.user.id).find((c) => c.id === params[1]);
      if (!stored) throw new ApiFailure(404, "NOT_FOUND", "Diesen Passkey gibt es nicht.");
      stored.revoked = true;
      recordActivity(state, session, "PASSKEY_REVOKED", "PASSKEY_CREDENTIAL", stored.id, {
        targetDisplayName: owner.user.displayName,
        title: stored.label,
      });
      return { data: publicPasskey(stored) };
    },
  },
];
