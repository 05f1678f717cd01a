// Football: a day's matches from the recorded cache, a refresh that counts against the daily
// request quota of the football data service, and what the football widget shows first.
import {
  CalendarDate,
  FOOTBALL_LEAGUES,
  type FootballMatchDay,
  FootballMatchDay as FootballMatchDayRecord,
  type FootballRenderData,
  RefreshFootballMatchesInput,
  singleEnvelope,
} from "@pellora/contracts";

import { ApiFailure, parseBody, type Route } from "../router";
import { berlinDate } from "../seed/football";
import type { ApiState } from "../state";

/** At or below this many requests left, the answers carry the quota warning. */
const QUOTA_LOW_AT = 20;

export function footballMatchDay(state: ApiState, date: string): FootballMatchDay {
  const { days, fetchedAt, quota } = state.data.football;
  const fetched = fetchedAt[date] ?? null;
  const now = state.now();
  const stale = fetched !== null && now - Date.parse(fetched) > 6 * 3_600_000;
  return {
    date,
    matches: days[date] ?? [],
    meta: {
      cached: fetched !== null,
      stale,
      fetchedAt: fetched,
      source: fetched === null ? "NONE" : "CACHE",
      nextRefreshAt: fetched === null ? null : new Date(Date.parse(fetched) + 15 * 60_000).toISOString(),
      warning: quota.remaining !== null && quota.remaining <= QUOTA_LOW_AT ? "QUOTA_LOW" : null,
      quota: { ...quota },
    },
  };
}

export function footballRenderData(state: ApiState): FootballRenderData {
  const day = footballMatchDay(state, berlinDate(new Date(state.now())));
  return { ...day, availableLeagues: [...FOOTBALL_LEAGUES], generatedAt: new Date(state.now()).toISOString() };
}

const dayAnswer = singleEnvelope(FootballMatchDayRecord);

export const footballRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/football\/matches$/,
    token: "optional",
    schema: dayAnswer,
    handle: ({ state, query }) => {
      const date = CalendarDate.safeParse(query.get("date"));
      if (!date.success) throw new ApiFailure(400, "VALIDATION_ERROR", "Das Datum fehlt oder ist ungültig.");
      return { data: footballMatchDay(state, date.data) };
    },
  },
  {
    method: "POST",
    pattern: /^\/football\/matches\/refresh$/,
    token: "optional",
    schema: dayAnswer,
    handle: ({ state, body }) => {
      const { date } = parseBody(RefreshFootballMatchesInput, body);
      const quota = state.data.football.quota;
      if (quota.remaining !== null && quota.remaining <= 0) {
        throw new ApiFailure(429, "FOOTBALL_QUOTA_EXHAUSTED", "Das API-Kontingent für heute ist aufgebraucht.");
      }
      if (quota.remaining !== null) quota.remaining -= 1;
      if (quota.used !== null) quota.used += 1;
      state.data.football.fetchedAt[date] = new Date(state.now()).toISOString();
      state.uiEvents.publish("football.matches.refreshed", { date });
      const day = footballMatchDay(state, date);
      return { data: { ...day, meta: { ...day.meta, source: "API" } } };
    },
  },
];
