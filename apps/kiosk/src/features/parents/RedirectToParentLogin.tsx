// Rendered by a parent page that has no session: replaces the entry by the parent sign-in,
// which leads back here afterwards.
import { Navigate, useLocation } from "react-router";

import { parentLoginHref } from "./parentAccess";

export function RedirectToParentLogin() {
  const location = useLocation();
  return <Navigate to={parentLoginHref(location.pathname + location.search + location.hash)} replace />;
}
