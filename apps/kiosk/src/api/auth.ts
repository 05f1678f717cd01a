// PIN sign-in and sign-out.
import { type PinLoginInput, PinLoginResult } from "@pellora/contracts";

import { type CoreHttp, dataOnly, noAnswer } from "./http";

export const authApi = (http: CoreHttp) => {
  // A person's and a parent's sign-in (and sign-out) are the same call; both names stay for their callers.
  const pinLogin = async (input: PinLoginInput) =>
    http.post("/auth/session/pin", dataOnly(PinLoginResult), { body: input });
  const logout = async (token: string): Promise<void> => http.delete("/auth/session", noAnswer, { token });
  return { loginAccount: pinLogin, loginParent: pinLogin, logoutSession: logout, logoutParent: logout };
};
