// PIN sign-in and sign-out.
import { type PinLoginInput, PinLoginResult } from "@pellora/contracts";

import { checkData, type CoreHttp, requiredToken } from "./http";

export const authApi = (http: CoreHttp) => ({
  async loginAccount(input: PinLoginInput) {
    return checkData(PinLoginResult, await http.request("/auth/session/pin", { method: "POST", body: input }));
  },

  async loginParent(input: PinLoginInput) {
    return checkData(PinLoginResult, await http.request("/auth/session/pin", { method: "POST", body: input }));
  },

  async logoutSession(token: string): Promise<void> {
    await http.request("/auth/session", { method: "DELETE", headers: requiredToken(token) });
  },

  async logoutParent(token: string): Promise<void> {
    await http.request("/auth/session", { method: "DELETE", headers: requiredToken(token) });
  },
});
