// The element above every guarded parent page: a parent session holding one of the page's
// permissions sees the page; everybody else the access-denied page.
import { Outlet, useLocation } from "react-router";

import { useKioskSessionStore } from "../auth";
import { usePermissions } from "../auth";
import { useActor } from "../auth";
import { AccessDeniedPage } from "./AccessDeniedPage";
import { permissionsForPath } from "./parentAccess";

export function ParentRouteGuard() {
  const { pathname } = useLocation();
  const scope = useKioskSessionStore((s) => s.sessionScope);
  const token = useKioskSessionStore((s) => s.sessionToken);
  const { actorId } = useActor();
  const isParent = scope === "PARENT" && Boolean(token);
  const permissions = usePermissions(isParent ? actorId : null);

  if (!isParent) return <AccessDeniedPage offerLogin />;
  if (permissions.isLoading) {
    return (
      <main className="flex min-h-screen items-center justify-center p-8 text-lg text-slate-600" aria-busy="true">
        Berechtigungen werden geladen …
      </main>
    );
  }
  if (!permissions.hasAnyPermission(permissionsForPath(pathname))) return <AccessDeniedPage offerLogin />;
  return <Outlet />;
}
