// The canteen widget: meal reservations and bookings of the chosen canteen accounts, as the core
// last fetched them. It makes no requests.
import type { CanteenAccount, WidgetOf } from "@pellora/contracts";
import type { ReactNode } from "react";

import { formatClock, formatDayLabel, formatMoney, formatStamp } from "../../../lib/germanFormat";
import { mergeClasses } from "../../../ui";
import { connectedContent, MissingConnectionNote } from "../widgetParts";

export type CanteenWidgetRecord = Pick<WidgetOf<"canteen.pca">, "status" | "settings" | "renderData">;

function Row({ testId, title, detail, amount }: { testId: string; title: string; detail: string; amount: string }) {
  return (
    <li
      data-testid={testId}
      className="flex items-center justify-between gap-3 rounded-2xl border border-slate-200 bg-white px-3 py-2"
    >
      <div className="min-w-0">
        <p className="font-bold text-slate-950">{title}</p>
        <p className="text-sm text-slate-500">{detail}</p>
      </div>
      <span className="shrink-0 font-bold tabular-nums text-slate-900">{amount}</span>
    </li>
  );
}

type RowProps = Parameters<typeof Row>[0];

/** A headed list of rows (reservations or bookings), or `empty` when there are none. */
function RowSection({
  heading,
  listTestId,
  rows,
  empty,
}: {
  heading: string;
  listTestId: string;
  rows: readonly (RowProps & { key: string })[];
  empty: ReactNode;
}) {
  if (rows.length === 0) return empty;
  return (
    <div className="flex flex-col gap-1.5">
      <h4 className="text-sm font-bold uppercase tracking-widest text-slate-500">{heading}</h4>
      <ul className="flex flex-col gap-1.5" data-testid={listTestId}>
        {rows.map(({ key, ...row }) => (
          <Row key={key} {...row} />
        ))}
      </ul>
    </div>
  );
}

function Account({
  account,
  withHeader,
  generatedAt,
  showReservations,
  showBookings,
}: {
  account: CanteenAccount;
  withHeader: boolean;
  generatedAt: string;
  showReservations: boolean;
  showBookings: boolean;
}) {
  return (
    <section
      data-testid={`pca-canteen-account-${account.id}`}
      aria-label={account.name}
      className={mergeClasses(
        "flex flex-col gap-2 rounded-2xl border p-3",
        account.connectionOk ? "border-slate-200 bg-slate-50" : "border-red-200 bg-red-50",
      )}
    >
      {withHeader ? (
        <div className="flex items-center justify-between gap-2">
          <span className="truncate font-bold text-slate-900">{account.name}</span>
          <span className="rounded-full bg-slate-200 px-2.5 py-0.5 text-sm font-semibold text-slate-700">
            {account.reservationCount + account.bookingCount}
          </span>
        </div>
      ) : null}
      <p className={mergeClasses("text-sm", account.connectionOk ? "text-slate-500" : "font-semibold text-red-700")}>
        {account.connectionOk
          ? `Aktualisiert ${formatStamp(account.lastFetchedAt ?? generatedAt)}`
          : "Abruf fehlgeschlagen"}
      </p>
      {showReservations && (
        <RowSection
          heading="Reservierungen"
          listTestId="pca-canteen-reservations-list"
          rows={account.reservations.map((r) => ({
            key: r.id,
            testId: `pca-canteen-reservation-${r.id}`,
            title: r.title,
            detail: `${formatDayLabel(r.date)}${r.retrievedAt ? ` · abgeholt ${formatClock(r.retrievedAt)}` : ""}`,
            amount: formatMoney(r.price, r.currency),
          }))}
          empty={
            <p className="text-slate-500" data-testid="pca-canteen-reservations-empty">
              Keine zukünftigen Reservierungen
            </p>
          }
        />
      )}
      {showBookings && (
        <RowSection
          heading="Buchungen"
          listTestId="pca-canteen-list"
          rows={account.bookings.map((b) => ({
            key: b.id,
            testId: `pca-canteen-booking-${b.id}`,
            title: b.title,
            detail: `${formatDayLabel(b.date)}${b.bookedAt ? ` · ${formatClock(b.bookedAt)}` : ""}`,
            amount: formatMoney(b.amount, b.currency),
          }))}
          empty={
            <div className="text-slate-500" data-testid="pca-canteen-bookings-empty">
              <p>Keine Buchungen im Zeitraum</p>
              <p className="text-sm">{`Zuletzt aktualisiert ${formatStamp(generatedAt)}`}</p>
            </div>
          }
        />
      )}
    </section>
  );
}

export function PcaCanteenWidget({ widget }: { widget: CanteenWidgetRecord }) {
  const data = connectedContent(widget);
  if (!data) return <MissingConnectionNote connection="PCA-Kantinenverbindung" />;
  const several = data.accounts.length > 1;
  return (
    <div className="flex flex-col gap-3" data-testid="pca-canteen-widget">
      <div
        className={mergeClasses("grid gap-3", several ? "lg:grid-cols-2" : "grid-cols-1")}
        data-testid="pca-canteen-account-groups"
      >
        {data.accounts.map((account) => (
          <Account
            key={account.id}
            account={account}
            withHeader={several}
            generatedAt={data.generatedAt}
            showReservations={widget.settings.showReservations}
            showBookings={widget.settings.showBookings}
          />
        ))}
      </div>
      {data.accounts.some((a) => !a.connectionOk) ? (
        <p className="font-semibold text-red-700">Mindestens ein Konto konnte zuletzt nicht aktualisiert werden.</p>
      ) : null}
    </div>
  );
}
