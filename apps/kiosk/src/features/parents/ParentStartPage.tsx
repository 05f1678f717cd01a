// "/parents": the parent sign-in when nobody is signed in, the admin tiles for a parent.
import { ChevronRight, LogOut } from "lucide-react";
import { Link, useNavigate, useSearchParams } from "react-router";

import { coreApi } from "../../api/core";
import { BackLink, Card } from "../../ui";
import { useKioskSessionStore } from "../auth";
import { ParentLoginPanel } from "../auth";
import { usePermissions } from "../auth";
import { useActor } from "../auth";
import { AccessDeniedPage } from "./AccessDeniedPage";
import { PARENT_ADMIN_TILES } from "./adminTiles";
import { safeParentRedirect } from "./parentAccess";

export function ParentStartPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const scope = useKioskSessionStore((s) => s.sessionScope);
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const redirect = safeParentRedirect(params.get("redirect"));

  if (token && scope === "SELF") return <AccessDeniedPage offerLogin={false} />;

  const leave = () => {
    const old = useKioskSessionStore.getState().sessionToken;
    useKioskSessionStore.getState().setParentSession(null, null);
    if (old) coreApi.logoutParent(old).catch(() => undefined);
    void navigate("/");
  };

  return (
    <main className="mx-auto flex min-h-screen max-w-6xl flex-col gap-6 p-6 text-slate-950">
      {/* The session bar sits at the top right: the page's own buttons stay on the left. */}
      <div className="flex flex-wrap items-center gap-3">
        <BackLink to="/" testId="parent-back-button" />
        {token && scope === "PARENT" && (
          <button
            type="button"
            data-testid="parent-logout-button"
            onClick={leave}
            className="inline-flex min-h-12 cursor-pointer items-center gap-2 rounded-2xl bg-slate-950 px-4 font-semibold text-white hover:bg-slate-800"
          >
            <LogOut aria-hidden="true" className="size-5" />
            Verlassen
          </button>
        )}
      </div>
      <h1 className="text-3xl font-bold">Elternmodus</h1>
      {token && scope === "PARENT" ? (
        <AdminTiles />
      ) : (
        <Card className="w-full">
          <ParentLoginPanel
            onAuthenticated={() => {
              if (redirect) void navigate(redirect, { replace: true });
            }}
          />
        </Card>
      )}
    </main>
  );
}

function AdminTiles() {
  const { actorId } = useActor();
  const permissions = usePermissions(actorId);
  if (permissions.isLoading) return null;
  const tiles = PARENT_ADMIN_TILES.filter((t) => permissions.hasAnyPermission(t.permissions));
  return (
    <nav aria-label="Verwaltung" className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
      {tiles.map((tile) => (
        <Link
          key={tile.testId}
          to={tile.to}
          data-testid={tile.testId}
          className="group flex min-h-24 items-center gap-4 rounded-3xl border border-slate-200 bg-white p-5 shadow-sm transition hover:border-slate-400 hover:shadow-md"
        >
          <span className={`flex size-14 shrink-0 items-center justify-center rounded-2xl ${tile.tone}`}>
            <tile.icon aria-hidden="true" className="size-7" />
          </span>
          <span className="flex min-w-0 flex-1 flex-col">
            <span className="text-lg font-semibold">{tile.title}</span>
            <span className="text-slate-600">{tile.description}</span>
          </span>
          <ChevronRight aria-hidden="true" className="size-5 text-slate-400 group-hover:text-slate-700" />
        </Link>
      ))}
    </nav>
  );
}
