// Records of the football match days, the built-in competitions and the football widget's data.
import { z } from "zod";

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

const goals = z.number().int().nullable();
const ScorePair = z.object({ home: goals, away: goals });

export const FootballTeam = z.object({
  id: z.number().int(),
  name: z.string().min(1),
  logoUrl: z.string().nullable(),
  winner: z.boolean().nullable(),
});
export type FootballTeam = z.infer<typeof FootballTeam>;

export const FootballMatch = z.object({
  id: z.number().int(),
  date: LocalDate,
  kickoffAtUtc: z.string(),
  venue: z.string().nullable(),
  status: FootballMatchStatus,
  elapsed: z.number().int().nullable(),
  league: z.object({
    id: z.number().int(),
    name: z.string().min(1),
    country: z.string().nullable(),
    season: z.number().int().nullable(),
    round: z.string().nullable(),
    logoUrl: z.string().nullable(),
  }),
  homeTeam: FootballTeam,
  awayTeam: FootballTeam,
  score: z.object({
    home: goals,
    away: goals,
    halftime: ScorePair.nullable(),
    extraTime: ScorePair.nullable(),
    penalty: ScorePair.nullable(),
  }),
});
export type FootballMatch = z.infer<typeof FootballMatch>;

const count = z.number().int().nullable();
export const FootballMatchesMeta = z.object({
  cached: z.boolean(),
  stale: z.boolean(),
  fetchedAt: z.string().nullable(),
  source: z.enum(["CACHE", "API", "NONE"]),
  nextRefreshAt: z.string().nullable(),
  warning: z.literal("QUOTA_LOW").nullable(),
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
  id: z.number().int().positive(),
  key: z.string().min(1),
  name: z.string().min(1),
  shortName: z.string().min(1),
  country: z.string().min(1),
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
