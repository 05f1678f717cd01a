// The matches as the widget lists them: one chosen day with its loading, error and empty lines,
// or the chosen days one under the other.
import type { FootballMatch, FootballMatchDay } from "@pellora/contracts";
import type { UseQueryResult } from "@tanstack/react-query";

import { PelloraApiError } from "../../../api/errors";
import type { DAY_CHOICES } from "./footballRules";
import { MatchCard } from "./MatchCard";

function MatchList({ matches, showLogos }: { matches: readonly FootballMatch[]; showLogos: boolean }) {
  return (
    <ul className="m-0 flex list-none flex-col gap-2 p-0">
      {matches.map((m) => (
        <MatchCard key={m.id} match={m} showLogos={showLogos} />
      ))}
    </ul>
  );
}

function emptyLine(query: UseQueryResult<FootballMatchDay>): { text: string; tone: string } {
  if (query.isError) {
    const planLimit = query.error instanceof PelloraApiError && query.error.code === "FOOTBALL_PLAN_LIMIT";
    return planLimit
      ? { text: "Für dieses Datum im API-Plan nicht verfügbar.", tone: "text-amber-700" }
      : { text: "Spiele konnten nicht geladen werden. Bitte später erneut versuchen.", tone: "text-red-700" };
  }
  if (query.isFetching) return { text: "Spiele werden geladen.", tone: "text-slate-500" };
  return { text: "Keine Spiele an diesem Tag.", tone: "text-slate-500" };
}

export function OneDayMatches({
  query,
  matches,
  showLogos,
}: {
  query: UseQueryResult<FootballMatchDay>;
  matches: readonly FootballMatch[];
  showLogos: boolean;
}) {
  const empty = matches.length === 0 ? emptyLine(query) : null;
  return (
    <>
      <MatchList matches={matches} showLogos={showLogos} />
      {empty && <p className={`m-0 text-base ${empty.tone}`}>{empty.text}</p>}
    </>
  );
}

export interface DaySection {
  section: (typeof DAY_CHOICES)[number];
  meta: FootballMatchDay["meta"] | undefined;
  matches: FootballMatch[];
}

export function DaySections({ filled, showLogos }: { filled: readonly DaySection[]; showLogos: boolean }) {
  if (filled.length === 0)
    return <p className="m-0 text-base text-slate-500">Keine Spiele in den ausgewählten Tagen.</p>;
  return filled.map(({ section, matches }) => (
    <section key={section.key} className="flex flex-col gap-2">
      <h3 className="m-0 text-xs font-bold uppercase tracking-wide text-slate-500">{section.label}</h3>
      <MatchList matches={matches} showLogos={showLogos} />
    </section>
  ));
}
