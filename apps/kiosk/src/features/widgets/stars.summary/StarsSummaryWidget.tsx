// The stars of the week: each person's stars of this week and of all time, the week's leader
// crowned, and behind one button the star entries of the week.
import { ChevronDown, ChevronUp, Crown, Sparkles, Star } from "lucide-react";
import { useState } from "react";

import { mergeClasses } from "../../../ui";
import type { WidgetComponentProps } from "../types";
import { starCardBackground, starDate, starInitials, totalBarPercent } from "./starsRules";

export function StarsSummaryWidget({ widget }: WidgetComponentProps<"stars.summary">) {
  const data = widget.renderData;
  const [open, setOpen] = useState(false);
  if (!data) return <p className="m-0 text-base text-amber-700">Sterne können gerade nicht geladen werden.</p>;
  if (data.people.length === 0)
    return <p className="m-0 text-base text-slate-500">Keine aktiven Personen vorhanden.</p>;
  const Chevron = open ? ChevronUp : ChevronDown;
  return (
    <div className="flex flex-col gap-3" data-testid={`stars-summary-${widget.id}`}>
      <div className="flex items-center gap-2">
        <Sparkles aria-hidden="true" className="size-6 text-amber-500" />
        <span className="flex-1 text-lg font-bold text-slate-900">Sterne dieser Woche</span>
        <button
          type="button"
          className="widget-action inline-flex min-h-11 cursor-pointer items-center gap-1 rounded-full bg-slate-100 px-4 text-sm font-semibold text-slate-700 transition hover:bg-slate-200 focus-visible:outline-2 focus-visible:outline-sky-600"
          aria-expanded={open}
          data-testid="stars-expand-all"
          onClick={() => setOpen((o) => !o)}
        >
          Details
          <Chevron aria-hidden="true" className="size-4" />
        </button>
      </div>
      <ul className="m-0 grid list-none grid-cols-1 gap-3 p-0 md:grid-cols-2">
        {data.people.map((person, index) => (
          <li
            key={person.id}
            className="relative overflow-hidden rounded-2xl border border-amber-100 p-4 shadow-sm"
            style={{ backgroundImage: starCardBackground(person.color) }}
            data-testid={`stars-person-${person.id}`}
          >
            <span aria-hidden="true" className="absolute -right-6 -top-6 size-20 rounded-full bg-amber-200/30" />
            {index === 0 && person.weekStars > 0 && (
              <span className="absolute right-3 top-3 inline-flex items-center gap-1 rounded-full bg-amber-400 px-2 py-0.5 text-xs font-bold text-amber-950">
                <Crown aria-hidden="true" className="size-3.5" />
                Top
              </span>
            )}
            <div className="flex items-center gap-3">
              <span className="flex size-11 items-center justify-center rounded-full bg-white text-base font-bold text-slate-800 shadow-sm">
                {starInitials(person.displayName)}
              </span>
              <span className="truncate text-lg font-semibold text-slate-900">{person.displayName}</span>
            </div>
            <div className="mt-3 flex items-end gap-4">
              <div>
                <p className="m-0 flex items-center gap-1 text-sm text-slate-600">
                  <Star aria-hidden="true" className="size-4 fill-amber-400 text-amber-500" />
                  Diese Woche
                </p>
                <p className="m-0 text-4xl font-bold text-slate-900">{person.weekStars}</p>
              </div>
              <div className="flex-1 rounded-xl bg-white/70 px-3 py-2">
                <p className="m-0 flex justify-between text-sm text-slate-600">
                  <span>Gesamt</span>
                  <span className="font-bold text-slate-900">{person.totalStars}</span>
                </p>
                <div className="mt-1 h-2 rounded-full bg-amber-100">
                  <div
                    className="h-2 rounded-full bg-amber-400"
                    style={{ width: `${totalBarPercent(person.totalStars)}%` }}
                  />
                </div>
              </div>
            </div>
            <div
              className={mergeClasses(
                "grid transition-all duration-300 ease-out",
                open ? "mt-3 grid-rows-[1fr] opacity-100" : "grid-rows-[0fr] opacity-0",
              )}
              data-testid="stars-history"
              aria-hidden={!open}
            >
              <div className="min-h-0 overflow-hidden">
                <p className="m-0 text-sm font-semibold text-slate-800">Sterne der letzten Tage</p>
                <p className="m-0 text-xs text-slate-500">{`${starDate(data.weekStart)} - ${starDate(data.weekEnd)}`}</p>
                {person.weekEntries.length === 0 ? (
                  <p className="m-0 mt-1 text-sm text-slate-500">Noch keine Sterne in dieser Woche.</p>
                ) : (
                  <ul className="m-0 mt-1 flex list-none flex-col gap-1 p-0">
                    {person.weekEntries.map((entry) => (
                      <li key={entry.id} className="flex items-center gap-2 text-sm">
                        <span className="min-w-0 flex-1 truncate text-slate-800">{entry.sourceTitle}</span>
                        <span className="text-xs text-slate-500">{starDate(entry.occurredAt)}</span>
                        <span className="inline-flex items-center gap-0.5 rounded-full bg-amber-100 px-2 text-xs font-bold text-amber-800">
                          <Star aria-hidden="true" className="size-3 fill-amber-400 text-amber-500" />
                          {entry.stars}
                        </span>
                      </li>
                    ))}
                  </ul>
                )}
              </div>
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}
