// The top of the home page: the family's clock and date, the person tiles, and the toolbar with
// the system status and the login or the logged-in person.
import type { Profile, User } from "@pellora/contracts";
import { LogIn, LogOut, Settings, ShieldCheck } from "lucide-react";
import { useNavigate } from "react-router";

import { canOpenAdminArea } from "../auth";
import { useKioskSessionStore } from "../auth";
import { useNavDockStore } from "../auth";
import { useParentAuth } from "../auth";
import { AccountTiles } from "./AccountTiles";
import type { FamilyClock } from "./homeRules";
import { SystemStatusPill } from "./SystemStatusPill";

const roundButton =
  "inline-flex min-h-12 min-w-12 cursor-pointer items-center justify-center gap-2 rounded-full px-3 font-semibold";

export interface HomeHeaderProps {
  familyName: string;
  clock: FamilyClock;
  now: Date;
  profiles: readonly Profile[];
  profilesLoading: boolean;
  recognizedId: string | null;
  loggedIn: User | null;
}

export function HomeHeader({
  familyName,
  clock,
  now,
  profiles,
  profilesLoading,
  recognizedId,
  loggedIn,
}: HomeHeaderProps) {
  return (
    <header className="flex flex-wrap items-start gap-x-10 gap-y-4">
      <div className="flex shrink-0 flex-col">
        <h1 className="m-0 mb-1 text-base font-bold tracking-wide text-slate-500 uppercase">{familyName}</h1>
        <time
          data-testid="home-clock"
          dateTime={now.toISOString()}
          className="text-8xl leading-none font-black tracking-tight text-slate-950 tabular-nums"
        >
          {clock.time.format(now)}
        </time>
        <span data-testid="home-date" className="mt-2 text-xl font-semibold text-slate-600">
          {clock.date.format(now)}
        </span>
      </div>
      {/* Below the toolbar, which stays at the top right. */}
      <div className="min-w-0 flex-1 lg:pt-16">
        <AccountTiles profiles={profiles} loading={profilesLoading} recognizedId={recognizedId} />
      </div>
      <HomeToolbar loggedIn={loggedIn} />
    </header>
  );
}

function HomeToolbar({ loggedIn }: { loggedIn: User | null }) {
  const docked = useNavDockStore((s) => s.navDocked);
  return (
    <div
      data-testid="home-action-toolbar"
      data-nav-docked={docked ? "true" : "false"}
      className="fixed top-3 right-3 z-40 flex items-center gap-2 rounded-full border border-slate-200 bg-white/95 p-1 shadow-lg backdrop-blur"
    >
      <SystemStatusPill compact={docked} />
      {loggedIn ? <LoginBadge user={loggedIn} docked={docked} /> : <HomeLoginButton docked={docked} />}
    </div>
  );
}

function LoginBadge({ user, docked }: { user: User; docked: boolean }) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const navigate = useNavigate();
  const { logoutParentAuth } = useParentAuth();
  return (
    <div data-testid="account-login-badge" className="flex items-center gap-2 pl-2">
      <ShieldCheck aria-hidden="true" className="size-5 text-emerald-600" />
      {!docked && <span className="font-semibold text-slate-900">{`${user.displayName} angemeldet`}</span>}
      {token && canOpenAdminArea(user) && (
        <button
          type="button"
          data-testid="account-admin-button"
          title="Adminbereich"
          aria-label="Adminbereich öffnen"
          onClick={() => void navigate("/parents")}
          className={`${roundButton} bg-slate-100 text-slate-950 hover:bg-slate-200`}
        >
          <Settings aria-hidden="true" className="size-5" />
        </button>
      )}
      <button
        type="button"
        data-testid="parent-logout-button"
        title="Abmelden"
        aria-label="Abmelden"
        onClick={logoutParentAuth}
        className={`${roundButton} bg-slate-950 text-white hover:bg-slate-800`}
      >
        <LogOut aria-hidden="true" className="size-5" />
      </button>
    </div>
  );
}

function HomeLoginButton({ docked }: { docked: boolean }) {
  const { requestParentAuth } = useParentAuth();
  return (
    <button
      type="button"
      data-testid="login-button"
      title="Anmelden"
      onClick={() => void requestParentAuth()}
      className={`${roundButton} bg-slate-100 px-4 text-slate-950 hover:bg-slate-200`}
    >
      <LogIn aria-hidden="true" className="size-5" />
      {docked ? <span className="sr-only">Anmelden</span> : <span>Anmelden</span>}
    </button>
  );
}
