// Sends a page that needs a session to the parent sign-in, to come back here afterwards.
import { Navigate, useLocation } from "react-router";

/** Replaces the current address by "/parents?redirect=" and the current path, query and fragment. */
export function RedirectToParentLogin() {
  const location = useLocation();
  const back = `${location.pathname}${location.search}${location.hash}`;
  return <Navigate replace to={`/parents?redirect=${encodeURIComponent(back)}`} />;
}
