// Asking for a sign-in from anywhere on the page. The sign-in dialogs provide the real value;
// without them nothing can be asked, and every request reports failure.
import { createContext, useContext } from "react";

export interface ParentAuthValue {
  /** Whether a sign-in dialog is there to ask with. */
  available: boolean;
  /** Asks for a sign-in, of the given person when `targetUserId` is passed; true on success. */
  requestAuth(options?: { targetUserId?: string }): Promise<boolean>;
  /** Asks for a parent's sign-in; true on success. */
  requestParentAuth(): Promise<boolean>;
}

const unavailable: ParentAuthValue = {
  available: false,
  requestAuth: async () => false,
  requestParentAuth: async () => false,
};

export const ParentAuthContext = createContext<ParentAuthValue>(unavailable);

export function useParentAuth(): ParentAuthValue {
  return useContext(ParentAuthContext);
}
