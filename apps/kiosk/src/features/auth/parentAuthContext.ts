// What the sign-in layer offers every page: ask for a session, ask for a parent, sign out.
import { createContext, useContext } from "react";

export interface RequestAuthOptions {
  /** The account the dialog proposes first. */
  targetUserId?: string;
}

export interface ParentAuthValue {
  /** True inside the provider. */
  available: boolean;
  /** True at once when a session fits; otherwise the sign-in dialog decides. */
  requestAuth(options?: RequestAuthOptions): Promise<boolean>;
  /** True at once for a parent session; otherwise the sign-in dialog decides. */
  requestParentAuth(): Promise<boolean>;
  logoutParentAuth(): void;
}

const outsideProvider: ParentAuthValue = {
  available: false,
  requestAuth: () => Promise.resolve(false),
  requestParentAuth: () => Promise.resolve(false),
  logoutParentAuth: () => undefined,
};

export const ParentAuthContext = createContext<ParentAuthValue>(outsideProvider);

export function useParentAuth(): ParentAuthValue {
  return useContext(ParentAuthContext);
}
