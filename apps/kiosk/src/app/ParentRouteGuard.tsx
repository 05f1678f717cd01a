// Seat of the parent area's access check: guarded pages show only to a parent session.
import { Outlet } from "react-router";
import { useKioskSessionStore } from "../stores/kioskSession";
import { PlaceholderPage } from "./PlaceholderPage";

export function ParentRouteGuard() {
  const scope = useKioskSessionStore((s) => s.sessionScope);
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (scope === "PARENT" && token) return <Outlet />;
  return <PlaceholderPage page="parent-guard" title="Elternbereich" />;
}
