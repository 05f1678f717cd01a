// A tile for every person of the family, linking to their profile page; the person the camera
// just recognized is ringed in green.
import type { Profile } from "@pellora/contracts";
import { Star } from "lucide-react";
import { Link } from "react-router";

import { mergeClasses } from "../../ui";
import { AvatarView } from "../avatar";
import { sortProfiles } from "./homeRules";

const NO_COLOUR = "#64748b";

export interface AccountTilesProps {
  profiles: readonly Profile[];
  loading: boolean;
  recognizedId: string | null;
}

export function AccountTiles({ profiles, loading, recognizedId }: AccountTilesProps) {
  return (
    <section aria-labelledby="home-accounts-heading" className="flex min-w-0 flex-col gap-2">
      <h2 id="home-accounts-heading" className="m-0 flex items-center gap-2 text-sm font-bold text-slate-500 uppercase">
        Accounts
        <span className="rounded-full bg-slate-200 px-2 py-0.5 text-xs text-slate-700 tabular-nums">
          {profiles.length}
        </span>
      </h2>
      {loading && profiles.length === 0 ? (
        <div aria-busy="true" aria-label="Profile werden geladen" className="flex flex-wrap gap-3">
          {Array.from({ length: 4 }, (_, i) => (
            <div key={i} className="h-20 w-44 animate-pulse rounded-2xl bg-slate-200" />
          ))}
        </div>
      ) : profiles.length === 0 ? (
        <p className="m-0 text-base text-slate-600">Noch keine aktiven Profile vorhanden.</p>
      ) : (
        <ul className="m-0 flex list-none flex-wrap gap-3 p-0">
          {sortProfiles(profiles).map((profile) => (
            <li key={profile.id}>
              <ProfileTile profile={profile} recognized={profile.id === recognizedId} />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function ProfileTile({ profile, recognized }: { profile: Profile; recognized: boolean }) {
  return (
    <Link
      to={`/profile/${encodeURIComponent(profile.id)}`}
      data-testid={`profile-card-${profile.id}`}
      data-recognized={recognized}
      aria-label={recognized ? `${profile.displayName} Gesicht erkannt` : profile.displayName}
      style={{ borderLeftColor: profile.color ?? NO_COLOUR }}
      className={mergeClasses(
        "flex min-h-20 w-44 items-center gap-3 rounded-2xl border border-l-[6px] border-slate-200 bg-white p-2 pr-3 text-slate-950 no-underline shadow-sm transition hover:bg-slate-50",
        recognized && "bg-emerald-50 ring-4 ring-emerald-500 hover:bg-emerald-50",
      )}
    >
      <span
        data-testid={`profile-avatar-${profile.id}`}
        className="size-14 shrink-0 overflow-hidden rounded-full bg-slate-100"
      >
        <AvatarView avatar={profile.avatar} uid={`account-${profile.id}`} />
      </span>
      <span className="flex min-w-0 flex-col leading-tight">
        <span className="truncate text-lg font-bold">{profile.displayName}</span>
        <span className="text-sm text-slate-500">{profile.role === "PARENT" ? "Elternteil" : "Kind"}</span>
        <span className="mt-1 inline-flex w-fit items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-sm font-semibold text-amber-800 tabular-nums">
          <Star aria-hidden="true" className="size-3.5 fill-amber-400 text-amber-500" />
          {profile.starTotal}
        </span>
      </span>
    </Link>
  );
}
