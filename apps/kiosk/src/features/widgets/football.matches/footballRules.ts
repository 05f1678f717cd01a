// The football widget's rules: the Berlin calendar, labels, team initials, filtering, the quota
// line and what a refresh failure says.
import type { FootballMatch, FootballMatchesMeta } from "@pellora/contracts";

import { addDaysToDateKey, zoneDateKey } from "../../../lib/dates";

export const FOOTBALL_ZONE = "Europe/Berlin";
export const LIVE_REFETCH_MS = 60_000;
export const QUOTA_WARNING_AT = 20;
export const DAY_CHOICES = [
  { offset: -1, key: "YESTERDAY", label: "Gestern" },
  { offset: 0, key: "TODAY", label: "Heute" },
  { offset: 1, key: "TOMORROW", label: "Morgen" },
] as const;

const berlinClock = new Intl.DateTimeFormat("de-DE", {
  timeZone: FOOTBALL_ZONE,
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const berlinDate = new Intl.DateTimeFormat("de-DE", {
  timeZone: FOOTBALL_ZONE,
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
});

/** Today's date in Berlin as YYYY-MM-DD. */
export const berlinToday = (now: Date = new Date()) => zoneDateKey(now, FOOTBALL_ZONE);

/** `date` plus `days` calendar days. */
export const addDays = (date: string, days: number): string => addDaysToDateKey(date, days);

/** A time's hour and minute in Berlin ("15:30"), or "" when it is no time. */
export function berlinTime(iso: string | null | undefined): string {
  const at = iso ? new Date(iso) : null;
  return at && !Number.isNaN(at.getTime()) ? berlinClock.format(at) : "";
}

/** A time's date in Berlin as DD.MM.YYYY, or "" when it is no time. */
export function berlinDayText(iso: string): string {
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? "" : berlinDate.format(at);
}

export const isLive = (m: Pick<FootballMatch, "status">) => m.status === "LIVE" || m.status === "HALFTIME";

const FIXED_LABELS: Partial<Record<string, string>> = {
  HALFTIME: "HALBZEIT",
  FINISHED: "ENDE",
  FINISHED_AFTER_EXTRA_TIME: "N.V.",
  FINISHED_AFTER_PENALTIES: "N.E.",
  POSTPONED: "VERSCHOBEN",
  CANCELLED: "ABGESAGT",
  SUSPENDED: "UNTERBROCHEN",
  INTERRUPTED: "UNTERBROCHEN",
};

export function statusLabel(match: Pick<FootballMatch, "status" | "elapsed" | "kickoffAtUtc">): string {
  if (match.status === "SCHEDULED") return berlinTime(match.kickoffAtUtc);
  if (match.status === "LIVE") return match.elapsed === null ? "LIVE" : `LIVE · ${match.elapsed}'`;
  return FIXED_LABELS[match.status] ?? "UNBEKANNT";
}

/** A team name as at most three characters for the badge that stands in for its logo. */
export function teamInitials(name: string): string {
  const plain = name
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/ß/gi, "ss");
  const parts = plain
    .split(/[\s\-/]+/)
    .map((p) => p.replace(/[^A-Za-z0-9]/g, ""))
    .filter((p) => p.length > 0);
  if (parts.length === 0) return "?";
  const hasLetter = (p: string) => /[A-Za-z]/.test(p);
  const first = parts.findIndex(hasLetter);
  if (first < 0) return parts[0]!.slice(0, 3).toUpperCase();
  const lead = parts[first]!;
  if (lead.length <= 3) {
    let result = lead.toUpperCase();
    for (const part of parts.slice(first + 1)) {
      if (result.length >= 3) break;
      if (hasLetter(part)) result += part[0]!.toUpperCase();
    }
    return result;
  }
  const initials = parts
    .filter(hasLetter)
    .map((p) => p[0]!.toUpperCase())
    .join("")
    .slice(0, 3);
  return initials || "?";
}

/** League name and round (those not empty) joined with " · ". */
export function leagueLine(match: FootballMatch): string {
  return [match.league.name, match.league.round].filter((t): t is string => !!t).join(" · ");
}

/** Venue, Berlin date and time of a match for its foot line. */
export function footLine(match: FootballMatch): string {
  const venue = match.venue?.trim() || "Ort unbekannt";
  return `${venue} · ${berlinDayText(match.kickoffAtUtc)} · ${berlinTime(match.kickoffAtUtc)}`;
}

/** The matches of the chosen leagues and the league filter ("ALL" or one league id). */
export function filterMatches(
  matches: readonly FootballMatch[],
  leagueIds: readonly number[],
  filter: "ALL" | number,
): FootballMatch[] {
  return matches.filter((m) => leagueIds.includes(m.league.id) && (filter === "ALL" || m.league.id === filter));
}

/** Latest kick-off first. */
export const latestFirst = (matches: readonly FootballMatch[]) =>
  [...matches].sort((a, b) => Date.parse(b.kickoffAtUtc) - Date.parse(a.kickoffAtUtc));

/** Whether a refresh asks first: few requests of the day's quota are left. */
export const asksBeforeRefresh = (meta: FootballMatchesMeta | undefined) =>
  meta !== undefined && meta.quota.remaining !== null && meta.quota.remaining <= QUOTA_WARNING_AT;

/** The footer's quota: "used/limit", "–" without `used`, else `used` alone. */
export function quotaText(quota: FootballMatchesMeta["quota"]): string {
  if (quota.used === null) return "–";
  return quota.limit === null ? String(quota.used) : `${quota.used}/${quota.limit}`;
}

const REFRESH_ERRORS: Record<string, string> = {
  FOOTBALL_QUOTA_EXHAUSTED: "API-Kontingent für heute ist aufgebraucht.",
  FOOTBALL_BACKOFF_ACTIVE: "API pausiert nach Limit-Fehler. Bitte später erneut versuchen.",
  FOOTBALL_PLAN_LIMIT: "Für dieses Datum im API-Plan nicht verfügbar.",
  FOOTBALL_API_ERROR: "API-Football ist gerade nicht erreichbar.",
};
export const refreshErrorText = (code: string | undefined) =>
  (code && REFRESH_ERRORS[code]) || "Aktualisieren fehlgeschlagen.";
