// The family's home page: its board of widgets, and who is signed in.
import { useQuery } from "@tanstack/react-query";
import { LogIn, LogOut } from "lucide-react";
import { useNavigate } from "react-router";

import { coreApi } from "../../app/runtimeConfig";
import { Button } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { useParentAuth } from "../auth/parentAuthContext";
import { DashboardBoard } from "../board/DashboardBoard";
import { DashboardSkeleton } from "../board/DashboardSkeleton";

const FAMILY = { type: "FAMILY" } as const;

export function FamilyHomePage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const navigate = useNavigate();
  const auth = useParentAuth();
  const home = useQuery({
    queryKey: ["dashboard", "family"],
    queryFn: () => coreApi.familyDashboard(token ?? undefined),
  });

  return (
    <main data-testid="page-family-home" className="mx-auto flex w-full max-w-7xl flex-col gap-4 p-6">
      <header className="flex min-h-14 items-center justify-between gap-4">
        <h1 className="m-0 text-3xl font-black">Zuhause</h1>
        {!token && auth.available && (
          <Button variant="secondary" type="button" onClick={() => void auth.requestAuth()}>
            <LogIn aria-hidden="true" className="size-5" />
            Anmelden
          </Button>
        )}
        {token && (
          <Button
            variant="ghost"
            type="button"
            onClick={() => {
              void coreApi.logoutSession(token).catch(() => undefined);
              useKioskSessionStore.getState().setSession(null, null, null);
            }}
          >
            <LogOut aria-hidden="true" className="size-5" />
            Abmelden
          </Button>
        )}
      </header>
      {home.isPending ? (
        <DashboardSkeleton label="Das Dashboard wird geladen." />
      ) : home.isError ? (
        <p role="alert" className="rounded-2xl bg-red-50 p-4 text-lg font-semibold text-red-700">
          {home.error.message}
        </p>
      ) : (
        <DashboardBoard
          scope={FAMILY}
          widgets={home.data.widgets ?? []}
          sessionToken={token}
          onRequireParent={() => void navigate("/parents?redirect=%2F")}
          showHomeInAnchorNav
        />
      )}
    </main>
  );
}
