// Persons, the kiosk's profile tiles and the session's parent state.
import { Profile, SessionInfo, User } from "@pellora/contracts";

import { type CoreHttp, dataListOnly, dataOnly, type Json, list, type OptionalToken, single } from "./http";
import { seg } from "./query";

export const peopleApi = (http: CoreHttp) => {
  const user = dataOnly(User);
  return {
    listProfiles: async () => http.get("/profiles", list(Profile)),

    listUsers: async (token: string) => http.get("/users", dataListOnly(User), { token }),

    getSession: async (token?: OptionalToken) => http.get("/session", single(SessionInfo), { optionalToken: token }),

    createUser: async (input: Json, token: string) => http.post("/users", user, { body: input, token }),

    updateUser: async (id: string, input: Json, token: string) =>
      http.patch(`/users/${seg(id)}`, user, { body: input, token }),

    updateUserPresentation: async (id: string, input: Json, token?: OptionalToken) =>
      http.patch(`/users/${seg(id)}/presentation`, user, { body: input, optionalToken: token }),

    updateUserPin: async (id: string, pin: string | null, token?: OptionalToken) =>
      http.patch(`/users/${seg(id)}/pin`, user, { body: { pin }, optionalToken: token }),

    deleteUser: async (id: string, token: string) => http.delete(`/users/${seg(id)}`, user, { token }),
  };
};
