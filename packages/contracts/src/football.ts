// Records of the football match days, the built-in competitions and the football widget's data.
import { z } from "zod/mini";

import { CalendarDate, LocalDate } from "./blocks";

export const FOOTBALL_STATUSES = [
  "SCHEDULED",
  "LIVE",
  "HALFTIME",
  "FINISHED",
  "FINISHED_AFTER_EXTRA_TIME",
  "FINISHED_AFTER_PENALTIES",
  "POSTPONED",
  "CANCELLED",
  "SUSPENDED",
  "INTERRUPTED",
  "UNKNOWN",
] as const;
export const FootballMatchStatus = z.enum(FOOTBALL_STATUSES);
export type FootballMatchStatus = z.infer<typeof FootballMatchStatus>;

const goals = z.nullable(z.number().check(z.int()));
const ScorePair = z.object({ home: goals, away: goals });

export const FootballTeam = z.object({
  id: z.number().check(z.int()),
  name: z.string().check(z.minLength(1)),
  logoUrl: z.nullable(z.string()),
  winner: z.nullable(z.boolean()),
});
export type FootballTeam = z.infer<typeof FootballTeam>;

export const FootballMatch = z.object({
  id: z.number().check(z.int()),
  date: LocalDate,
  kickoffAtUtc: z.string(),
  venue: z.nullable(z.string()),
  status: FootballMatchStatus,
  elapsed: z.nullable(z.number().check(z.int())),
  league: z.object({
    id: z.number().check(z.int()),
    name: z.string().check(z.minLength(1)),
    country: z.nullable(z.string()),
    season: z.nullable(z.number().check(z.int())),
    round: z.nullable(z.string()),
    logoUrl: z.nullable(z.string()),
  }),
  homeTeam: FootballTeam,
  awayTeam: FootballTeam,
  score: z.object({
    home: goals,
    away: goals,
    halftime: z.nullable(ScorePair),
    extraTime: z.nullable(ScorePair),
    penalty: z.nullable(ScorePair),
  }),
});
export type FootballMatch = z.infer<typeof FootballMatch>;

const count = z.nullable(z.number().check(z.int()));
export const FootballMatchesMeta = z.object({
  cached: z.boolean(),
  stale: z.boolean(),
  fetchedAt: z.nullable(z.string()),
  source: z.enum(["CACHE", "API", "NONE"]),
  nextRefreshAt: z.nullable(z.string()),
  warning: z.nullable(z.literal("QUOTA_LOW")),
  quota: z.object({ limit: count, remaining: count, used: count }),
});
export type FootballMatchesMeta = z.infer<typeof FootballMatchesMeta>;

export const FootballMatchDay = z.object({
  date: LocalDate,
  matches: z.array(FootballMatch),
  meta: FootballMatchesMeta,
});
export type FootballMatchDay = z.infer<typeof FootballMatchDay>;

export const FootballLeague = z.object({
  id: z.number().check(z.int(), z.positive()),
  key: z.string().check(z.minLength(1)),
  name: z.string().check(z.minLength(1)),
  shortName: z.string().check(z.minLength(1)),
  country: z.string().check(z.minLength(1)),
});
export type FootballLeague = z.infer<typeof FootballLeague>;

/** The built-in competitions, in this order. */
export const FOOTBALL_LEAGUES: readonly FootballLeague[] = [
  { id: 78, key: "bundesliga", name: "Bundesliga", shortName: "Bundesliga", country: "Germany" },
  { id: 79, key: "bundesliga-2", name: "2. Bundesliga", shortName: "2. Bundesliga", country: "Germany" },
  { id: 81, key: "dfb-pokal", name: "DFB-Pokal", shortName: "DFB-Pokal", country: "Germany" },
  { id: 2, key: "champions-league", name: "UEFA Champions League", shortName: "Champions League", country: "World" },
];

export const FootballRenderData = z.object({
  date: LocalDate,
  matches: z.array(FootballMatch),
  availableLeagues: z.array(FootballLeague),
  meta: FootballMatchesMeta,
  generatedAt: z.string(),
});
export type FootballRenderData = z.infer<typeof FootballRenderData>;

export const RefreshFootballMatchesInput = z.object({ date: CalendarDate });
