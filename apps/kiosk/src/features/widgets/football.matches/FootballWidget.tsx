// Football matches of yesterday, today and tomorrow for the chosen leagues, refreshed every
// minute while a match runs, with the core's request quota and a refresh that warns first when
// few requests are left.
import { FOOTBALL_LEAGUES, type FootballMatchDay } from "@pellora/contracts";
import { RefreshCw } from "lucide-react";
import { useState } from "react";

import { PelloraApiError } from "../../../api/errors";
import { lazyPart } from "../../../lib/lazyPart";
import { DialogSlot, mergeClasses } from "../../../ui";
import type { WidgetComponentProps } from "../types";
import {
  addDays,
  asksBeforeRefresh,
  berlinTime,
  berlinToday,
  DAY_CHOICES,
  filterMatches,
  latestFirst,
  quotaText,
  refreshErrorText,
} from "./footballRules";
import { DaySections, OneDayMatches } from "./MatchLists";
import { useFootballDays } from "./useFootballDays";

// Loaded when the question about the last requests is first asked.
const ConfirmDialog = lazyPart(() => import("../../../ui/ConfirmDialog").then((m) => ({ default: m.ConfirmDialog })));

const CHIP =
  "widget-action inline-flex min-h-11 cursor-pointer items-center rounded-full px-4 text-sm font-semibold transition " +
  "touch-manipulation active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-sky-600";
const chipClass = (chosen: boolean) =>
  mergeClasses(CHIP, chosen ? "bg-slate-900 text-white" : "bg-slate-100 text-slate-700 hover:bg-slate-200");

/** The quota and the cache's time when asked for, and a warning when the data may be old. */
function FootballFooter({ meta, showQuota }: { meta: FootballMatchDay["meta"] | undefined; showQuota: boolean }) {
  if (!(meta && showQuota) && !meta?.stale) return null;
  return (
    <p className="m-0 flex gap-2 border-t border-slate-100 pt-1 text-xs text-slate-500" data-testid="football-footer">
      {showQuota && meta && <span>{`API ${quotaText(meta.quota)} · Cache ${berlinTime(meta.fetchedAt) || "–"}`}</span>}
      {meta?.stale && <span className="text-amber-700">Daten möglicherweise veraltet</span>}
    </p>
  );
}

export function FootballWidget({ widget }: WidgetComponentProps<"football.matches">) {
  const { settings, renderData } = widget;
  const [offset, setOffset] = useState(0);
  const [leagueFilter, setLeagueFilter] = useState<"ALL" | number>("ALL");
  const [askingQuota, setAskingQuota] = useState(false);

  const today = berlinToday();
  const toggleMode = settings.showDateToggle;
  const sections = DAY_CHOICES.filter((d) => settings.visibleDates.includes(d.key)).reverse();
  const dates = toggleMode ? [addDays(today, offset)] : sections.map((s) => addDays(today, s.offset));
  const shownDate = toggleMode ? dates[0]! : today;

  const { queries, refresh } = useFootballDays(dates, today, renderData);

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

  const oneDay = queries[0]!;
  const filled = toggleMode
    ? []
    : sections
        .map((section, i) => ({
          section,
          meta: queries[i]?.data?.meta,
          matches: latestFirst(filterMatches(queries[i]?.data?.matches ?? [], settings.leagueIds, filter)),
        }))
        .filter((s) => s.matches.length > 0);
  const footerMeta = toggleMode ? oneDay.data?.meta : filled[0]?.meta;
  const body = toggleMode ? (
    <OneDayMatches
      query={oneDay}
      matches={filterMatches(
        oneDay.data?.matches ?? (renderData && renderData.date === shownDate ? renderData.matches : []),
        settings.leagueIds,
        filter,
      )}
      showLogos={settings.showLogos}
    />
  ) : (
    <DaySections filled={filled} showLogos={settings.showLogos} />
  );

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
      <FootballFooter meta={footerMeta} showQuota={settings.showQuota} />
      <DialogSlot open={askingQuota}>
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
      </DialogSlot>
    </div>
  );
}
