// Rendered by a parent page that has no session: replaces the entry by the parent sign-in,
// which leads back here afterwards.
import type { ReactNode } from "react";
import { Navigate, useLocation } from "react-router";

import { useKioskSessionStore } from "../auth";
import { parentLoginHref } from "./parentAccess";

export function RedirectToParentLogin() {
  const location = useLocation();
  return <Navigate to={parentLoginHref(location.pathname + location.search + location.hash)} replace />;
}

/** Draws `children` with the session's token; without a session it leads to the parent sign-in. */
export function WithParentSession({ children }: { children: (token: string) => ReactNode }) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  return token ? children(token) : <RedirectToParentLogin />;
}
