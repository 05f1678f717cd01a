// The session bar: who is signed in, the way into the administration, and sign-out.
import { useQuery } from "@tanstack/react-query";
import { LogOut, type LucideIcon, Settings, UserRound, Users } from "lucide-react";
import { Link } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { hasAdminAreaAccess } from "./adminAccess";
import { useKioskSessionStore } from "./kioskSession";
import { useNavDockStore } from "./navDockStore";

const FRESH_MS = 30_000;

const iconButton =
  "inline-flex min-h-12 min-w-12 cursor-pointer items-center justify-center gap-2 rounded-full px-3 font-semibold";

/** The ways out of the bar for a parent: the administration (for those with access) and the profiles. */
const BADGE_LINKS = [
  {
    to: "/parents",
    label: "Adminbereich öffnen",
    testId: "account-admin-button",
    icon: Settings,
    text: "Adminbereich",
    adminOnly: true,
  },
  {
    to: "/",
    label: "Profil wechseln",
    testId: "account-switch-profile-button",
    icon: Users,
    text: "Profil wechseln",
    adminOnly: false,
  },
] as const;

export function AccountBadge({ onLogout }: { onLogout(): void }) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const userId = useKioskSessionStore((s) => s.sessionUserId);
  const scope = useKioskSessionStore((s) => s.sessionScope);
  const docked = useNavDockStore((s) => s.navDocked);
  const isParent = scope === "PARENT";

  const profiles = useQuery({
    queryKey: queryKeys.profiles(),
    queryFn: () => coreApi.listProfiles(),
    staleTime: FRESH_MS,
  });
  const users = useQuery({
    queryKey: queryKeys.users(),
    queryFn: () => coreApi.listUsers(token ?? ""),
    staleTime: FRESH_MS,
    enabled: isParent && Boolean(token),
  });

  const name = profiles.data?.find((p) => p.id === userId)?.displayName ?? null;
  const kind = scope === "SELF" ? "Profil" : "Elternteil";
  const title = name ? `${name} angemeldet` : "Angemeldet";
  const user = users.data?.find((u) => u.id === userId);

  return (
    <div
      data-testid="account-login-badge"
      className="fixed top-3 right-3 z-40 flex items-center gap-2 rounded-full border border-slate-200 bg-white/95 py-1 pr-1 pl-4 text-slate-950 shadow-lg backdrop-blur"
    >
      <UserRound aria-hidden="true" className="size-5 text-slate-500" />
      {docked ? (
        <span data-testid="account-badge-name" className="font-semibold">
          {name ?? kind}
        </span>
      ) : (
        <span className="flex flex-col leading-tight">
          <span data-testid="account-badge-scope" className="text-xs font-semibold text-slate-500 uppercase">
            {kind}
          </span>
          <span className="font-semibold">{title}</span>
        </span>
      )}
      {isParent &&
        BADGE_LINKS.filter((link) => !link.adminOnly || (user && hasAdminAreaAccess(user))).map((link) => (
          <BadgeLink key={link.testId} {...link} text={docked ? null : link.text} />
        ))}
      <button
        type="button"
        aria-label="Abmelden"
        data-testid="account-logout-button"
        onClick={onLogout}
        className={`${iconButton} bg-slate-950 text-white hover:bg-slate-800`}
      >
        <LogOut aria-hidden="true" className="size-5" />
        {!docked && <span>Abmelden</span>}
      </button>
    </div>
  );
}

/** A way out of the bar: its icon, and its text beside it when there is one. */
function BadgeLink({
  to,
  label,
  testId,
  icon: Icon,
  text,
}: {
  to: string;
  label: string;
  testId: string;
  icon: LucideIcon;
  text: string | null;
}) {
  return (
    <Link to={to} aria-label={label} data-testid={testId} className={`${iconButton} bg-slate-100 hover:bg-slate-200`}>
      <Icon aria-hidden="true" className="size-5" />
      {text && <span>{text}</span>}
    </Link>
  );
}
