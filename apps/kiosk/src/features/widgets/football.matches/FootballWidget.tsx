// Football matches of yesterday, today and tomorrow for the chosen leagues, refreshed every
// minute while a match runs, with the core's request quota and a refresh that warns first when
// few requests are left.
import {
  FOOTBALL_LEAGUES,
  type FootballMatch,
  type FootballMatchDay,
  FootballRenderData,
  type FootballTeam,
} from "@pellora/contracts";
import { useMutation, useQueries, useQueryClient, type UseQueryResult } from "@tanstack/react-query";
import { RefreshCw } from "lucide-react";
import { useState } from "react";

import { coreApi, getCoreHttpUrl } from "../../../api/core";
import { PelloraApiError } from "../../../api/errors";
import { queryKeys } from "../../../api/queryKeys";
import { ConfirmDialog, mergeClasses } from "../../../ui";
import type { WidgetComponentProps } from "../types";
import { readRenderData } from "../weather/renderData";
import {
  addDays,
  asksBeforeRefresh,
  berlinTime,
  berlinToday,
  DAY_CHOICES,
  filterMatches,
  footballSettings,
  footLine,
  isLive,
  latestFirst,
  leagueLine,
  LIVE_REFETCH_MS,
  quotaText,
  refreshErrorText,
  statusLabel,
  teamInitials,
} from "./footballRules";

const CHIP =
  "widget-action inline-flex min-h-11 cursor-pointer items-center rounded-full px-4 text-sm font-semibold transition " +
  "touch-manipulation active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-sky-600";
const chipClass = (chosen: boolean) =>
  mergeClasses(CHIP, chosen ? "bg-slate-900 text-white" : "bg-slate-100 text-slate-700 hover:bg-slate-200");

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

function MatchCard({ match, showLogos }: { match: FootballMatch; showLogos: boolean }) {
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

export function FootballWidget({ widget }: WidgetComponentProps) {
  const settings = footballSettings(widget.settings as Record<string, unknown>);
  const renderData = readRenderData(FootballRenderData, widget);
  const queryClient = useQueryClient();
  const [offset, setOffset] = useState(0);
  const [leagueFilter, setLeagueFilter] = useState<"ALL" | number>("ALL");
  const [askingQuota, setAskingQuota] = useState(false);

  const today = berlinToday();
  const toggleMode = settings.showDateToggle;
  const sections = DAY_CHOICES.filter((d) => settings.visibleDates.includes(d.key)).reverse();
  const dates = toggleMode ? [addDays(today, offset)] : sections.map((s) => addDays(today, s.offset));
  const shownDate = toggleMode ? dates[0]! : today;

  const seed = (date: string): FootballMatchDay | undefined =>
    renderData && date === today
      ? { date: renderData.date, matches: renderData.matches, meta: renderData.meta }
      : undefined;
  const queries: UseQueryResult<FootballMatchDay>[] = useQueries({
    queries: dates.map((date) => ({
      queryKey: queryKeys.footballMatches(date),
      queryFn: () => coreApi.getFootballMatches(date),
      initialData: seed(date),
      // The board's copy is only a start: the day is asked for at once.
      initialDataUpdatedAt: 0,
      refetchInterval: (query: { state: { data?: FootballMatchDay } }) =>
        query.state.data?.matches.some(isLive) ? LIVE_REFETCH_MS : false,
    })),
  });

  const refresh = useMutation({
    mutationFn: (date: string) => coreApi.refreshFootballMatches(date),
    onSuccess: (day, date) => queryClient.setQueryData(queryKeys.footballMatches(date), day),
  });

  if (widget.status === "CONFIG_REQUIRED") {
    return (
      <p className="m-0 text-base text-amber-800">
        API-Football ist auf dem Server nicht konfiguriert (PELLORA_API_FOOTBALL_KEY fehlt).
      </p>
    );
  }

  const filter = settings.showLeagueFilter ? leagueFilter : "ALL";
  const leagues = FOOTBALL_LEAGUES.filter((l) => settings.leagueIds.includes(l.id));
  const refreshMeta = toggleMode ? queries[0]?.data?.meta : queries[dates.indexOf(today)]?.data?.meta;
  const startRefresh = () => {
    if (asksBeforeRefresh(refreshMeta)) setAskingQuota(true);
    else refresh.mutate(shownDate);
  };
  const spinning = refresh.isPending || queries.some((q) => q.isFetching);

  let body;
  let footerMeta;
  if (toggleMode) {
    const query = queries[0]!;
    const matches = query.data?.matches ?? (renderData && renderData.date === shownDate ? renderData.matches : []);
    const shown = filterMatches(matches, settings.leagueIds, filter);
    footerMeta = query.data?.meta;
    let empty: { text: string; tone: string } | null = null;
    if (shown.length === 0) {
      if (query.isError) {
        const planLimit = query.error instanceof PelloraApiError && query.error.code === "FOOTBALL_PLAN_LIMIT";
        empty = planLimit
          ? { text: "Für dieses Datum im API-Plan nicht verfügbar.", tone: "text-amber-700" }
          : { text: "Spiele konnten nicht geladen werden. Bitte später erneut versuchen.", tone: "text-red-700" };
      } else if (query.isFetching) empty = { text: "Spiele werden geladen.", tone: "text-slate-500" };
      else empty = { text: "Keine Spiele an diesem Tag.", tone: "text-slate-500" };
    }
    body = (
      <>
        <ul className="m-0 flex list-none flex-col gap-2 p-0">
          {shown.map((m) => (
            <MatchCard key={m.id} match={m} showLogos={settings.showLogos} />
          ))}
        </ul>
        {empty && <p className={`m-0 text-base ${empty.tone}`}>{empty.text}</p>}
      </>
    );
  } else {
    const filled = sections
      .map((section, i) => ({
        section,
        meta: queries[i]?.data?.meta,
        matches: latestFirst(filterMatches(queries[i]?.data?.matches ?? [], settings.leagueIds, filter)),
      }))
      .filter((s) => s.matches.length > 0);
    footerMeta = filled[0]?.meta;
    body =
      filled.length === 0 ? (
        <p className="m-0 text-base text-slate-500">Keine Spiele in den ausgewählten Tagen.</p>
      ) : (
        filled.map(({ section, matches }) => (
          <section key={section.key} className="flex flex-col gap-2">
            <h3 className="m-0 text-xs font-bold uppercase tracking-wide text-slate-500">{section.label}</h3>
            <ul className="m-0 flex list-none flex-col gap-2 p-0">
              {matches.map((m) => (
                <MatchCard key={m.id} match={m} showLogos={settings.showLogos} />
              ))}
            </ul>
          </section>
        ))
      );
  }

  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-testid={`football-${widget.id}`}>
      <div className="flex items-center gap-2">
        {toggleMode &&
          DAY_CHOICES.map((d) => (
            <button
              key={d.key}
              type="button"
              className={chipClass(offset === d.offset)}
              aria-pressed={offset === d.offset}
              onClick={() => setOffset(d.offset)}
            >
              {d.label}
            </button>
          ))}
        <button
          type="button"
          className="widget-action ml-auto flex size-11 cursor-pointer items-center justify-center rounded-full bg-slate-100 text-slate-700 transition hover:bg-slate-200 disabled:cursor-not-allowed disabled:opacity-50"
          title="Aktualisieren"
          aria-label="Aktualisieren"
          disabled={refresh.isPending}
          onClick={startRefresh}
        >
          <RefreshCw aria-hidden="true" className={mergeClasses("size-5", spinning && "animate-spin")} />
        </button>
      </div>
      {settings.showLeagueFilter && leagues.length > 1 && (
        <div className="flex gap-2 overflow-x-auto pb-1">
          <button
            type="button"
            className={chipClass(filter === "ALL")}
            aria-pressed={filter === "ALL"}
            onClick={() => setLeagueFilter("ALL")}
          >
            Alle
          </button>
          {leagues.map((l) => (
            <button
              key={l.id}
              type="button"
              className={mergeClasses(chipClass(filter === l.id), "shrink-0 whitespace-nowrap")}
              aria-pressed={filter === l.id}
              onClick={() => setLeagueFilter(l.id)}
            >
              {l.shortName}
            </button>
          ))}
        </div>
      )}
      {refresh.isError && (
        <p className="m-0 text-sm text-amber-700" role="alert">
          {refreshErrorText(refresh.error instanceof PelloraApiError ? refresh.error.code : undefined)}
        </p>
      )}
      <div className="min-h-0 flex-1 overflow-y-auto">{body}</div>
      {(footerMeta && settings.showQuota) || footerMeta?.stale ? (
        <p
          className="m-0 flex gap-2 border-t border-slate-100 pt-1 text-xs text-slate-500"
          data-testid="football-footer"
        >
          {settings.showQuota && footerMeta && (
            <span>{`API ${quotaText(footerMeta.quota)} · Cache ${berlinTime(footerMeta.fetchedAt) || "–"}`}</span>
          )}
          {footerMeta?.stale && <span className="text-amber-700">Daten möglicherweise veraltet</span>}
        </p>
      ) : null}
      <ConfirmDialog
        isOpen={askingQuota}
        title="Aktualisieren?"
        message={`Es sind nur noch ${refreshMeta?.quota.remaining ?? 0} API-Anfragen übrig. Trotzdem aktualisieren?`}
        confirmLabel="Aktualisieren"
        cancelLabel="Abbrechen"
        onCancel={() => setAskingQuota(false)}
        onConfirm={() => {
          setAskingQuota(false);
          refresh.mutate(shownDate);
        }}
      />
    </div>
  );
}
