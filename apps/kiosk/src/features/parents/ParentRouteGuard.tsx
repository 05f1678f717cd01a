// Seat of the parent area's access check: guarded pages show only to a parent session.
import { Outlet } from "react-router";

import { PlaceholderPage } from "../../app/PlaceholderPage";
import { useKioskSessionStore } from "../auth/kioskSession";

export function ParentRouteGuard() {
  const scope = useKioskSessionStore((s) => s.sessionScope);
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (scope === "PARENT" && token) return <Outlet />;
  return <PlaceholderPage page="parent-guard" title="Elternbereich" />;
}
