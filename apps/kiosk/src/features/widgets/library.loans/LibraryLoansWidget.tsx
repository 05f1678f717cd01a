// The library widget: the loans of the chosen library accounts with their return dates, and an
// overview per account. It draws what the core fetched and makes no requests.
import type { WidgetOf } from "@pellora/contracts";
import { ChevronDown, ChevronUp } from "lucide-react";
import { useState } from "react";

import { addDaysToDateKey, toDateKey } from "../../../lib/dates";
import { formatDayLabel, formatStamp } from "../../../lib/germanFormat";
import { mergeClasses } from "../../../ui";
import { connectedContent, MissingConnectionNote } from "../widgetParts";

export type LibraryWidgetRecord = Pick<WidgetOf<"library.loans">, "status" | "settings" | "renderData">;

/** The colour of an account's next-return line: past red, within two days amber, else grey. */
export function nextReturnTone(dueDate: string, today: string): "red" | "amber" | "grey" {
  if (dueDate < today) return "red";
  return dueDate <= addDaysToDateKey(today, 2) ? "amber" : "grey";
}

const TONE_TEXT = { red: "text-red-700", amber: "text-amber-700", grey: "text-slate-500" } as const;
const LOAN_TINT = {
  OVERDUE: "border-red-200 bg-red-50",
  DUE_SOON: "border-amber-200 bg-amber-50",
  OK: "border-slate-200 bg-white",
} as const;

const Badge = ({ children, className }: { children: React.ReactNode; className?: string }) => (
  <span
    className={mergeClasses(
      "inline-flex items-center rounded-full bg-slate-100 px-2.5 py-0.5 text-sm font-semibold text-slate-700",
      className,
    )}
  >
    {children}
  </span>
);

export function LibraryLoansWidget({ widget, now }: { widget: LibraryWidgetRecord; now?: Date }) {
  const [expanded, setExpanded] = useState(false);
  const data = connectedContent(widget);
  if (!data) return <MissingConnectionNote connection="LMSCloud-Verbindung" />;
  const moment = now ?? new Date();
  const today = toDateKey(moment);
  const { showOverview, expandable } = widget.settings;
  const foldable = showOverview && expandable;
  const accountNames = new Map(data.accounts.map((a) => [a.id, a.name]));
  const listShown = !foldable || expanded;

  return (
    <div className="flex flex-col gap-3" data-testid="library-loans-widget">
      {showOverview ? (
        <div className="grid gap-2 sm:grid-cols-2" data-testid="library-loans-overview">
          {data.accounts.map((account) => {
            const tone = account.nextDueDate ? nextReturnTone(account.nextDueDate, today) : "grey";
            return (
              <div
                key={account.id}
                data-testid={`library-loans-overview-${account.id}`}
                className={mergeClasses(
                  "rounded-2xl border px-3 py-2",
                  account.connectionOk ? "border-slate-200 bg-slate-50" : "border-red-200 bg-red-50",
                )}
              >
                <div className="flex items-center justify-between gap-2">
                  <span className="truncate font-bold text-slate-900">{account.name}</span>
                  <Badge>{account.totalLoans}</Badge>
                </div>
                <p className={mergeClasses("text-sm font-semibold", TONE_TEXT[tone])}>
                  {account.nextDueDate
                    ? `Nächste Rückgabe ${formatDayLabel(account.nextDueDate)}`
                    : "Keine offenen Ausleihen"}
                </p>
                <p className={mergeClasses("text-sm", account.connectionOk ? "text-slate-500" : "text-red-700")}>
                  {account.connectionOk
                    ? `Aktualisiert ${formatStamp(account.lastFetchedAt ?? moment.toISOString())}`
                    : "Abruf fehlgeschlagen"}
                </p>
              </div>
            );
          })}
        </div>
      ) : null}
      {foldable ? (
        <button
          type="button"
          className="widget-action inline-flex min-h-11 items-center justify-center gap-2 self-start rounded-xl bg-slate-100 px-4 font-semibold text-slate-900 active:bg-slate-200"
          aria-expanded={expanded}
          data-testid="library-loans-expand-toggle"
          onClick={() => setExpanded((v) => !v)}
        >
          {expanded ? <ChevronUp size={18} aria-hidden /> : <ChevronDown size={18} aria-hidden />}
          {expanded ? "Ausleihen ausblenden" : `Ausleihen anzeigen (${data.loans.length})`}
        </button>
      ) : null}
      {listShown ? (
        data.loans.length === 0 ? (
          <div className="rounded-2xl border border-green-200 bg-green-50 px-3 py-2" data-testid="library-loans-empty">
            <p className="font-semibold text-green-800">Keine Rückgaben im Zeitraum</p>
            <p className="text-sm text-green-700">{`Zuletzt aktualisiert ${formatStamp(data.generatedAt)}`}</p>
          </div>
        ) : (
          <ul className="flex flex-col gap-2" data-testid="library-loans-list">
            {data.loans.map((loan) => {
              const account = accountNames.get(loan.accountId);
              return (
                <li
                  key={loan.id}
                  data-testid={`library-loan-${loan.id}`}
                  data-status={loan.status}
                  className={mergeClasses(
                    "flex items-start justify-between gap-3 rounded-2xl border px-3 py-2",
                    LOAN_TINT[loan.status],
                  )}
                >
                  <div className="min-w-0">
                    <div className="flex flex-wrap gap-1.5">
                      {account ? <Badge>{account}</Badge> : null}
                      {loan.renewable !== null ? (
                        <Badge className={loan.renewable ? "bg-sky-100 text-sky-800" : ""}>
                          {loan.renewable ? "Verlängerbar" : "Nicht verlängerbar"}
                        </Badge>
                      ) : null}
                    </div>
                    <p className="mt-1 font-bold text-slate-950">{loan.title}</p>
                    {loan.mediaType ? <p className="text-sm text-slate-500">{loan.mediaType}</p> : null}
                  </div>
                  <div className="shrink-0 text-right">
                    <p className="text-xs font-semibold uppercase tracking-wide text-slate-500">Rückgabe</p>
                    <p className="font-bold tabular-nums text-slate-900">{formatDayLabel(loan.dueDate)}</p>
                  </div>
                </li>
              );
            })}
          </ul>
        )
      ) : null}
      {data.accounts.some((a) => !a.connectionOk) ? (
        <p className="font-semibold text-red-700">Mindestens ein Konto konnte zuletzt nicht aktualisiert werden.</p>
      ) : null}
    </div>
  );
}
