// One match as a card: league and state, both teams with their logos (or initials when a logo
// does not load) and the score, and the match's foot line.
import type { FootballMatch, FootballTeam } from "@pellora/contracts";
import { useState } from "react";

import { getCoreHttpUrl } from "../../../api/core";
import { mergeClasses } from "../../../ui";
import { footLine, isLive, leagueLine, statusLabel, teamInitials } from "./footballRules";

function TeamLogo({ team }: { team: FootballTeam }) {
  const [failed, setFailed] = useState(false);
  if (failed) {
    return (
      <span
        className="flex size-8 shrink-0 items-center justify-center rounded-full bg-slate-200 text-[0.65rem] font-bold text-slate-600"
        data-testid={`team-initials-${team.id}`}
      >
        {teamInitials(team.name)}
      </span>
    );
  }
  return (
    <img
      src={`${getCoreHttpUrl()}/football/logos/team/${encodeURIComponent(String(team.id))}`}
      alt=""
      loading="lazy"
      className="size-8 shrink-0 object-contain"
      onError={() => setFailed(true)}
    />
  );
}

function Goals({ value }: { value: number | null }) {
  return value === null ? <span className="px-0.5 text-slate-400">–</span> : <span>{value}</span>;
}

export function MatchCard({ match, showLogos }: { match: FootballMatch; showLogos: boolean }) {
  const live = isLive(match);
  const league = leagueLine(match);
  const foot = footLine(match);
  const name = (team: FootballTeam, align: "left" | "right") => (
    <span
      className={mergeClasses(
        "min-w-0 truncate text-base",
        team.winner === true ? "font-bold text-slate-900" : "text-slate-800",
        align === "right" && "text-right",
      )}
    >
      {team.name}
    </span>
  );
  return (
    <li
      className={mergeClasses(
        "flex flex-col gap-1 rounded-2xl border px-3 py-2",
        live ? "border-emerald-300 bg-emerald-50" : "border-slate-200 bg-slate-50",
      )}
      data-testid={`football-match-${match.id}`}
    >
      <div className="flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate text-xs font-semibold uppercase text-slate-500" title={league}>
          {league}
        </span>
        <span
          className={mergeClasses(
            "flex shrink-0 items-center gap-1.5 text-xs font-bold",
            live ? "text-emerald-700" : "text-slate-600",
          )}
        >
          {live && <span className="size-2 animate-pulse rounded-full bg-emerald-500" aria-hidden="true" />}
          {statusLabel(match)}
        </span>
      </div>
      <div className="grid grid-cols-[1fr_auto_1fr] items-center gap-2">
        <div className="flex min-w-0 items-center gap-2">
          {showLogos && <TeamLogo team={match.homeTeam} />}
          {name(match.homeTeam, "left")}
        </div>
        <span className="text-xl font-bold tabular-nums text-slate-900">
          <Goals value={match.score.home} />:<Goals value={match.score.away} />
        </span>
        <div className="flex min-w-0 items-center justify-end gap-2">
          {name(match.awayTeam, "right")}
          {showLogos && <TeamLogo team={match.awayTeam} />}
        </div>
      </div>
      <p className="m-0 truncate text-xs text-slate-500" title={foot}>
        {foot}
      </p>
    </li>
  );
}
