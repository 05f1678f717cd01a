// Recorded football matches of yesterday, today and tomorrow (on the Berlin calendar) and the
// daily request quota of the football data service, as the core would have cached them.
import { TZDate } from "@date-fns/tz";
import type { FootballMatch, FootballMatchStatus } from "@pellora/contracts";
import { addDaysToDateKey, FOOTBALL_LEAGUES, zoneDateKey } from "@pellora/contracts";

export const FOOTBALL_ZONE = "Europe/Berlin";

export interface FootballQuota {
  limit: number | null;
  remaining: number | null;
  used: number | null;
}

export interface DemoFootball {
  football: {
    /** Matches by date (YYYY-MM-DD). */
    days: Record<string, FootballMatch[]>;
    /** When each date was last fetched. */
    fetchedAt: Record<string, string>;
    quota: FootballQuota;
  };
}

/** The calendar date in Berlin as YYYY-MM-DD. */
export function berlinDate(at: Date): string {
  return zoneDateKey(at, FOOTBALL_ZONE);
}

const TEAMS: Record<number, string> = {
  101: "FC Nordhafen Süd",
  102: "Eintracht Waldberg",
  103: "1. SC Talheim",
  104: "Borussia Lindenau",
  105: "SV Ölberg 1860",
  106: "Fortuna Seestadt",
  107: "TSV Grünwiesen",
  108: "VfR Steinach",
  109: "Union Bergheim",
  110: "Rot-Weiß Am Kamp",
  111: "Sporting Almada",
  112: "AC Montevalle",
};

/** Whether the stand-in has a logo for the club `id`. */
export const hasTeamLogo = (id: number) => id in TEAMS;

interface MatchSeed {
  id: number;
  league: number;
  round: string;
  home: number;
  away: number;
  kickoff: string;
  venue: string | null;
  status: FootballMatchStatus;
  score?: [number, number];
  elapsed?: number;
}

function match(date: string, seed: MatchSeed): FootballMatch {
  const league = FOOTBALL_LEAGUES.find((l) => l.id === seed.league)!;
  const [h, m] = seed.kickoff.split(":").map(Number) as [number, number];
  const [y, mo, d] = date.split("-").map(Number) as [number, number, number];
  const kickoff = new TZDate(y, mo - 1, d, h, m, FOOTBALL_ZONE);
  const finished = seed.status.startsWith("FINISHED");
  const [home, away] = seed.score ?? [null, null];
  const winner = (mine: number | null, theirs: number | null) =>
    finished && mine !== null && theirs !== null ? mine > theirs : null;
  const team = (id: number, win: boolean | null) => ({ id, name: TEAMS[id]!, logoUrl: null, winner: win });
  return {
    id: seed.id,
    date,
    kickoffAtUtc: new Date(kickoff.getTime()).toISOString().replace(".000Z", "Z"),
    venue: seed.venue,
    status: seed.status,
    elapsed: seed.elapsed ?? (finished ? 90 : null),
    league: {
      id: league.id,
      name: league.name,
      country: league.country,
      season: 2026,
      round: seed.round,
      logoUrl: null,
    },
    homeTeam: team(seed.home, winner(home, away)),
    awayTeam: team(seed.away, winner(away, home)),
    score: { home, away, halftime: null, extraTime: null, penalty: null },
  };
}

export function demoFootball(now: Date): DemoFootball {
  const today = berlinDate(now);
  const yesterday = addDaysToDateKey(today, -1);
  const tomorrow = addDaysToDateKey(today, 1);
  const fetched = new Date(now.getTime() - 12 * 60_000).toISOString();
  const days: Record<string, FootballMatch[]> = {
    [yesterday]: [
      {
        id: 9001,
        league: 78,
        round: "15. Spieltag",
        home: 101,
        away: 102,
        kickoff: "15:30",
        venue: "Hafenstadion",
        status: "FINISHED",
        score: [2, 1],
      },
      {
        id: 9002,
        league: 79,
        round: "15. Spieltag",
        home: 107,
        away: 108,
        kickoff: "13:00",
        venue: "Am Wiesengrund",
        status: "FINISHED",
        score: [0, 0],
      },
      {
        id: 9003,
        league: 81,
        round: "Achtelfinale",
        home: 105,
        away: 106,
        kickoff: "20:45",
        venue: "Waldstadion Ölberg",
        status: "FINISHED_AFTER_PENALTIES",
        score: [1, 1],
      },
    ].map((s) => match(yesterday, s as MatchSeed)),
    [today]: [
      {
        id: 9101,
        league: 78,
        round: "16. Spieltag",
        home: 103,
        away: 104,
        kickoff: "15:30",
        venue: "Sportpark Talheim",
        status: "LIVE",
        score: [1, 0],
        elapsed: 67,
      },
      {
        id: 9102,
        league: 78,
        round: "16. Spieltag",
        home: 109,
        away: 110,
        kickoff: "18:30",
        venue: null,
        status: "SCHEDULED",
      },
      {
        id: 9103,
        league: 2,
        round: "Gruppenphase - 6",
        home: 111,
        away: 112,
        kickoff: "21:00",
        venue: "Estádio do Mar",
        status: "SCHEDULED",
      },
      {
        id: 9104,
        league: 79,
        round: "16. Spieltag",
        home: 108,
        away: 107,
        kickoff: "13:30",
        venue: "Steinach-Arena",
        status: "FINISHED",
        score: [3, 2],
      },
    ].map((s) => match(today, s as MatchSeed)),
    [tomorrow]: [
      {
        id: 9201,
        league: 78,
        round: "16. Spieltag",
        home: 102,
        away: 101,
        kickoff: "17:30",
        venue: "Waldberg-Park",
        status: "SCHEDULED",
      },
      {
        id: 9202,
        league: 81,
        round: "Viertelfinale",
        home: 106,
        away: 103,
        kickoff: "20:45",
        venue: "Seestadt-Arena",
        status: "SCHEDULED",
      },
    ].map((s) => match(tomorrow, s as MatchSeed)),
  };
  return {
    football: {
      days,
      fetchedAt: { [yesterday]: fetched, [today]: fetched, [tomorrow]: fetched },
      quota: { limit: 100, remaining: 63, used: 37 },
    },
  };
}
