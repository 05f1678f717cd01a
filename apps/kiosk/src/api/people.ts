// Persons, the kiosk's profile tiles and the session's parent state.
import { Profile, SessionInfo, User } from "@pellora/contracts";

import {
  checkData,
  checkDataList,
  type CoreHttp,
  type Json,
  optionalRecord,
  optionalText,
  requiredToken,
  type TokenOptions,
  unwrapEnvelope,
  unwrapListEnvelope,
} from "./http";
import { seg } from "./query";

export const peopleApi = (http: CoreHttp) => ({
  async listProfiles() {
    return unwrapListEnvelope(Profile, await http.request("/profiles"));
  },

  async listUsers(token: string) {
    return checkDataList(User, await http.request("/users", { headers: requiredToken(token) }));
  },

  async getSession(token?: string | null) {
    return unwrapEnvelope(SessionInfo, await http.request("/session", { headers: optionalText(token) }));
  },

  async createUser(input: Json, token: string) {
    return checkData(
      User,
      await http.request("/users", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  },

  async updateUser(id: string, input: Json, token: string) {
    return checkData(
      User,
      await http.request(`/users/${seg(id)}`, { method: "PATCH", body: input, headers: requiredToken(token) }),
    );
  },

  async updateUserPresentation(id: string, input: Json, options?: TokenOptions) {
    return checkData(
      User,
      await http.request(`/users/${seg(id)}/presentation`, {
        method: "PATCH",
        body: input,
        headers: optionalRecord(options),
      }),
    );
  },

  async updateUserPin(id: string, pin: string | null, options?: TokenOptions) {
    return checkData(
      User,
      await http.request(`/users/${seg(id)}/pin`, { method: "PATCH", body: { pin }, headers: optionalRecord(options) }),
    );
  },

  async deleteUser(id: string, token: string) {
    return checkData(
      User,
      await http.request(`/users/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  },
});
