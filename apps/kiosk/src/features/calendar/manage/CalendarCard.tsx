// One calendar on the management page: its colour, name, state, people, last sync and errors,
// and the buttons to view, edit, sync, reconnect Google and remove it. A tap on the card edits.
import type { Calendar, User } from "@pellora/contracts";
import { Eye, RotateCcw, SquarePen, Trash2, TriangleAlert } from "lucide-react";
import type { MouseEvent } from "react";

import { Button } from "../../../ui";
import { IconButton } from "../../admin";
import { calendarColor } from "../calendarFormat";
import {
  formatLocalDateTime,
  homeScreenText,
  needsReconnect,
  syncErrorText,
  syncLabel,
  writabilityText,
} from "./calendarTexts";
import { GoogleReconnectButton } from "./GoogleReconnectButton";

/** The names of the users with an entry on `calendar`, in the users' order. */
export function accessNames(calendar: Calendar, users: readonly User[]): string {
  const names = users.filter((u) => calendar.access.some((a) => a.userId === u.id)).map((u) => u.displayName);
  return names.length > 0 ? names.join(", ") : "Keine Benutzer zugewiesen";
}

export interface CalendarCardProps {
  calendar: Calendar;
  users: readonly User[];
  token: string;
  syncing: boolean;
  /** The message of the last failed sync, until one succeeds. */
  failure: string | undefined;
  onView: () => void;
  onEdit: () => void;
  onSync: () => void;
  onDelete: () => void;
  onReconnected: () => void;
}

/** A button inside the card: its click does not reach the card. */
const alone = (action: () => void) => (e: MouseEvent) => {
  e.stopPropagation();
  action();
};

export function CalendarCard({ calendar: c, users, token, syncing, failure, ...on }: CalendarCardProps) {
  return (
    <div
      role="link"
      tabIndex={0}
      aria-label={`Kalender ${c.name} bearbeiten`}
      data-testid={`calendar-card-${c.id}`}
      className="flex cursor-pointer flex-col gap-3 rounded-3xl border border-slate-200 bg-white p-5 shadow-sm active:bg-slate-50"
      onClick={on.onEdit}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
          e.preventDefault();
          on.onEdit();
        }
      }}
    >
      <div className="flex items-center gap-3">
        <span
          aria-hidden
          className="size-4 shrink-0 rounded-full"
          style={{ backgroundColor: calendarColor(c.color) }}
        />
        <p className="truncate text-xl font-bold">{c.name}</p>
      </div>
      <p className="text-slate-600">
        {`${homeScreenText(c)} - ${c.provider} - ${writabilityText(c)} - ${syncLabel(c.syncStatus)}`}
      </p>
      <p className="text-slate-800">{accessNames(c, users)}</p>
      {c.lastSyncAt ? (
        <p className="text-sm text-slate-500">{`Letzter Sync: ${formatLocalDateTime(c.lastSyncAt)}`}</p>
      ) : null}
      {c.lastSyncError ? (
        <p
          className="flex items-start gap-2 rounded-xl border border-red-200 bg-red-50 p-3 text-red-800"
          data-testid={`calendar-sync-error-${c.id}`}
        >
          <TriangleAlert aria-hidden className="mt-0.5 size-5 shrink-0" />
          {syncErrorText(c.lastSyncError)}
        </p>
      ) : null}
      {failure ? (
        <div
          role="alert"
          className="flex flex-wrap items-center justify-between gap-2 rounded-xl border border-red-300 bg-red-100 p-3 text-red-900"
          data-testid={`calendar-sync-failed-${c.id}`}
        >
          <p className="font-semibold">{failure}</p>
          <Button
            type="button"
            variant="secondary"
            data-testid={`calendar-sync-retry-${c.id}`}
            disabled={syncing}
            onClick={alone(on.onSync)}
          >
            <RotateCcw aria-hidden className="size-5" />
            Erneut versuchen
          </Button>
        </div>
      ) : null}
      <div className="flex flex-wrap items-start gap-2">
        <IconButton label="Kalender anzeigen" testId={`calendar-view-${c.id}`} onPress={on.onView}>
          <Eye aria-hidden className="size-5" />
        </IconButton>
        <IconButton label="Kalender bearbeiten" onPress={on.onEdit}>
          <SquarePen aria-hidden className="size-5" />
        </IconButton>
        <Button
          type="button"
          variant="secondary"
          className="min-h-12"
          data-testid={`calendar-sync-${c.id}`}
          disabled={syncing}
          onClick={alone(on.onSync)}
        >
          {syncing ? "Sync läuft..." : "Sync"}
        </Button>
        {c.provider === "GOOGLE" && c.calendarAccountId ? (
          <GoogleReconnectButton
            calendarAccountId={c.calendarAccountId}
            token={token}
            highlight={needsReconnect(c)}
            onReconnected={on.onReconnected}
          />
        ) : null}
        <Button
          type="button"
          variant="ghost"
          className="min-h-12 text-red-600"
          data-testid={`calendar-delete-${c.id}`}
          onClick={alone(on.onDelete)}
        >
          <Trash2 aria-hidden className="size-5" />
          Entfernen
        </Button>
      </div>
    </div>
  );
}
