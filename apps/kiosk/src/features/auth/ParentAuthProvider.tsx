// The sign-in layer around every page: the requests for a session, the session bar (badge or
// login button) and the sign-in dialog.
import { lazy, type ReactNode, Suspense, useCallback, useMemo, useRef, useState } from "react";
import { matchPath, useLocation } from "react-router";

import { coreApi } from "../../api/core";
import { AccountBadge } from "./AccountBadge";
import { useKioskSessionStore } from "./kioskSession";
import { LoginButton } from "./LoginButton";
import { ParentAuthContext, type ParentAuthValue, type RequestAuthOptions } from "./parentAuthContext";
import { parentSessionFits, sessionFits } from "./sessionFit";

/** Ends the current session at once and tells the core afterwards (its answer does not matter). */
export function logoutCurrentSession(): void {
  const token = useKioskSessionStore.getState().sessionToken;
  useKioskSessionStore.getState().setSession(null, null, null);
  if (token) coreApi.logoutSession(token).catch(() => undefined);
}

// The dialog (PIN pad, passkeys, focus trap) loads when it is first opened.
const SignInDialog = lazy(() => import("./SignInDialog").then((m) => ({ default: m.SignInDialog })));

/** The person whose page `path` is ("/profile/:id" and below), or none. */
const personOfPath = (path: string) => matchPath({ path: "/profile/:id/*" }, path)?.params.id;

const isParentAreaPath = (path: string) => ["/parents", "/parent"].some((p) => path === p || path.startsWith(`${p}/`));

export function ParentAuthProvider({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  const hasSession = useKioskSessionStore((s) => Boolean(s.sessionToken));
  const hasUser = useKioskSessionStore((s) => Boolean(s.sessionToken && s.sessionUserId));
  const [dialog, setDialog] = useState<{ open: boolean; target?: string; opening: number }>({
    open: false,
    opening: 0,
  });
  const waiting = useRef<((ok: boolean) => void)[]>([]);

  const openDialog = useCallback((target?: string) => {
    setDialog((d) => ({ open: true, target, opening: d.open ? d.opening : d.opening + 1 }));
    return new Promise<boolean>((resolve) => waiting.current.push(resolve));
  }, []);

  const closeDialog = useCallback((ok: boolean) => {
    const callers = waiting.current;
    waiting.current = [];
    setDialog((d) => ({ ...d, open: false }));
    for (const resolve of callers) resolve(ok);
  }, []);

  const value = useMemo<ParentAuthValue>(
    () => ({
      available: true,
      requestAuth: (options?: RequestAuthOptions) => {
        const target = options?.targetUserId;
        if (sessionFits(useKioskSessionStore.getState(), target)) return Promise.resolve(true);
        return openDialog(target);
      },
      requestParentAuth: () => {
        if (parentSessionFits(useKioskSessionStore.getState())) return Promise.resolve(true);
        return openDialog(undefined);
      },
      logoutParentAuth: logoutCurrentSession,
    }),
    [openDialog],
  );

  return (
    <ParentAuthContext.Provider value={value}>
      {children}
      {hasUser && pathname !== "/" && <AccountBadge onLogout={logoutCurrentSession} />}
      {!hasSession && pathname !== "/" && !isParentAreaPath(pathname) && (
        // On a person's page, the sign-in proposes that person.
        <LoginButton
          onClick={() => {
            const person = personOfPath(pathname);
            void value.requestAuth(person ? { targetUserId: person } : undefined);
          }}
        />
      )}
      {dialog.open && (
        <Suspense fallback={null}>
          <SignInDialog
            key={dialog.opening}
            targetUserId={dialog.target}
            onAuthenticated={() => closeDialog(true)}
            onClose={() => closeDialog(false)}
          />
        </Suspense>
      )}
    </ParentAuthContext.Provider>
  );
}
