// Asks for a PIN sign-in wherever the page needs one: a parent's, or a given person's.
import { lazy, type ReactNode, Suspense, useCallback, useMemo, useRef, useState } from "react";

import { ParentAuthContext, type ParentAuthValue } from "./parentAuth";
import type { SignInRequest } from "./SignInDialog";

// The dialog loads the first time somebody is asked to sign in.
const SignInDialog = lazy(() => import("./SignInDialog").then((m) => ({ default: m.SignInDialog })));

/** Gives the page `useParentAuth` with a PIN dialog behind it. */
export function SignInProvider({ children }: { children: ReactNode }) {
  const [request, setRequest] = useState<SignInRequest | null>(null);
  const open = useRef<SignInRequest | null>(null);

  const ask = useCallback(
    (parentOnly: boolean, targetUserId?: string) =>
      new Promise<boolean>((resolve) => {
        open.current?.resolve(false);
        const next = { parentOnly, targetUserId, resolve };
        open.current = next;
        setRequest(next);
      }),
    [],
  );

  const value = useMemo<ParentAuthValue>(
    () => ({
      available: true,
      requestAuth: (options) => ask(false, options?.targetUserId),
      requestParentAuth: () => ask(true),
    }),
    [ask],
  );

  const finish = (ok: boolean) => {
    open.current?.resolve(ok);
    open.current = null;
    setRequest(null);
  };

  return (
    <ParentAuthContext.Provider value={value}>
      {children}
      {request && (
        <Suspense fallback={null}>
          <SignInDialog key={`${request.parentOnly}-${request.targetUserId ?? ""}`} request={request} onDone={finish} />
        </Suspense>
      )}
    </ParentAuthContext.Provider>
  );
}
