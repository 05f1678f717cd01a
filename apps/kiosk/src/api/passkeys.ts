// Passkeys of a person and the passkey ceremonies.
import {
  PasskeyAuthenticationResult,
  PasskeyCeremony,
  PasskeyCredential,
  PasskeyRegistrationResult,
} from "@pellora/contracts";

import { checkData, type CoreHttp, type Json, requiredToken, unwrapEnvelope, unwrapListEnvelope } from "./http";
import { seg } from "./query";

export const passkeysApi = (http: CoreHttp) => ({
  async listPasskeys(userId: string, token: string) {
    return unwrapListEnvelope(
      PasskeyCredential,
      await http.request(`/users/${seg(userId)}/passkeys`, { headers: requiredToken(token) }),
    );
  },

  async beginPasskeyRegistration(input: { userId: string; preferredAuthenticatorType?: string }, token: string) {
    const body: Json = { userId: input.userId };
    if (input.preferredAuthenticatorType !== undefined)
      body.preferredAuthenticatorType = input.preferredAuthenticatorType;
    return checkData(
      PasskeyCeremony,
      await http.request("/auth/passkeys/registration/options", {
        method: "POST",
        body,
        headers: requiredToken(token),
      }),
    );
  },

  async verifyPasskeyRegistration(input: { ceremonyId: string; response: unknown; label?: string }, token: string) {
    return checkData(
      PasskeyRegistrationResult,
      await http.request("/auth/passkeys/registration/verify", {
        method: "POST",
        body: input,
        headers: requiredToken(token),
      }),
    );
  },

  async beginPasskeyAuthentication(input: {
    kioskSessionId: string;
    userId?: string;
    preferredAuthenticatorType?: string;
  }) {
    return checkData(
      PasskeyCeremony,
      await http.request("/auth/passkeys/authentication/options", { method: "POST", body: input }),
    );
  },

  async verifyPasskeyAuthentication(input: { ceremonyId: string; kioskSessionId: string; response: unknown }) {
    return checkData(
      PasskeyAuthenticationResult,
      await http.request("/auth/passkeys/authentication/verify", { method: "POST", body: input }),
    );
  },

  async renamePasskey(userId: string, credentialId: string, label: string, token: string) {
    return unwrapEnvelope(
      PasskeyCredential,
      await http.request(`/users/${seg(userId)}/passkeys/${seg(credentialId)}`, {
        method: "PATCH",
        body: { label },
        headers: requiredToken(token),
      }),
    );
  },

  async revokePasskey(userId: string, credentialId: string, token: string) {
    return unwrapEnvelope(
      PasskeyCredential,
      await http.request(`/users/${seg(userId)}/passkeys/${seg(credentialId)}/revoke`, {
        method: "POST",
        headers: requiredToken(token),
      }),
    );
  },
});
