// Passkeys of a person and the passkey ceremonies.
import {
  PasskeyAuthenticationResult,
  PasskeyCeremony,
  PasskeyCredential,
  PasskeyRegistrationResult,
} from "@pellora/contracts";

import { type CoreHttp, dataOnly, type Json, list, single } from "./http";
import { seg } from "./query";

export const passkeysApi = (http: CoreHttp) => ({
  listPasskeys: async (userId: string, token: string) =>
    http.get(`/users/${seg(userId)}/passkeys`, list(PasskeyCredential), { token }),

  async beginPasskeyRegistration(input: { userId: string; preferredAuthenticatorType?: string }, token: string) {
    const body: Json = { userId: input.userId };
    if (input.preferredAuthenticatorType !== undefined)
      body.preferredAuthenticatorType = input.preferredAuthenticatorType;
    return http.post("/auth/passkeys/registration/options", dataOnly(PasskeyCeremony), { body, token });
  },

  verifyPasskeyRegistration: async (input: { ceremonyId: string; response: unknown; label?: string }, token: string) =>
    http.post("/auth/passkeys/registration/verify", dataOnly(PasskeyRegistrationResult), { body: input, token }),

  beginPasskeyAuthentication: async (input: {
    kioskSessionId: string;
    userId?: string;
    preferredAuthenticatorType?: string;
  }) => http.post("/auth/passkeys/authentication/options", dataOnly(PasskeyCeremony), { body: input }),

  verifyPasskeyAuthentication: async (input: { ceremonyId: string; kioskSessionId: string; response: unknown }) =>
    http.post("/auth/passkeys/authentication/verify", dataOnly(PasskeyAuthenticationResult), { body: input }),

  renamePasskey: async (userId: string, credentialId: string, label: string, token: string) =>
    http.patch(`/users/${seg(userId)}/passkeys/${seg(credentialId)}`, single(PasskeyCredential), {
      body: { label },
      token,
    }),

  revokePasskey: async (userId: string, credentialId: string, token: string) =>
    http.post(`/users/${seg(userId)}/passkeys/${seg(credentialId)}/revoke`, single(PasskeyCredential), { token }),
});
