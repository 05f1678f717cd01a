// "/parent/calendars": every calendar with its people, sync state and errors, and per calendar
// view, edit, sync, Google reconnect and removal.
import type { Calendar, User } from "@pellora/contracts";
import { useMutation, useQuery } from "@tanstack/react-query";
import { Eye, RefreshCw, RotateCcw, SquarePen, Trash2, TriangleAlert } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { BackLink, Button, Card, ConfirmDialog, LoadError, messageOf, PageHead } from "../../../ui";
import { NewLink, withParentToken } from "../../admin/AdminForm";
import { IconButton } from "../../admin/AdminKit";
import { useUsers } from "../../people/usersQuery";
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
import { useCalendarRefresh } from "./useCalendarRefresh";

export const CalendarManagementPage = withParentToken(CalendarManagement);

/** The names of the users with an entry on `calendar`, in the users' order. */
export function accessNames(calendar: Calendar, users: readonly User[]): string {
  const names = users.filter((u) => calendar.access.some((a) => a.userId === u.id)).map((u) => u.displayName);
  return names.length > 0 ? names.join(", ") : "Keine Benutzer zugewiesen";
}

function CalendarManagement({ token }: { token: string }) {
  const navigate = useNavigate();
  const refresh = useCalendarRefresh();
  const users = useUsers(token);
  const calendars = useQuery({ queryKey: queryKeys.calendars(), queryFn: () => coreApi.listCalendars() });
  const [toDelete, setToDelete] = useState<Calendar | null>(null);
  /** The failed sync of each calendar, until its next sync succeeds. */
  const [syncFailures, setSyncFailures] = useState<Record<string, string>>({});

  const sync = useMutation({
    mutationFn: (id: string) => coreApi.syncCalendar(id, token),
    onSuccess: async (_, id) => {
      setSyncFailures(({ [id]: _gone, ...rest }) => rest);
      await refresh();
    },
    onError: async (error, id) => {
      setSyncFailures((all) => ({ ...all, [id]: messageOf(error, "Unbekannter Fehler") }));
      await refresh();
    },
  });
  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteCalendar(id, token),
    onSuccess: async () => {
      setToDelete(null);
      await refresh();
    },
  });

  const list = calendars.data ?? [];
  const userList = users.data ?? [];
  const editRoute = (c: Calendar) => `/parent/calendars/${encodeURIComponent(c.id)}/edit`;

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="calendar-admin-page">
      <PageHead
        back={<BackLink to="/parents" testId="parent-back-button" />}
        title="Kalenderverwaltung"
        action={
          <NewLink to="/parent/calendars/new" testId="calendars-new-button">
            Neuen Kalender einfügen
          </NewLink>
        }
      />
      <Card className="flex flex-col gap-4">
        <div className="flex items-center justify-between gap-3">
          <h2 className="text-xl font-bold">Alle Kalender</h2>
          <Button type="button" variant="secondary" onClick={() => void calendars.refetch()}>
            <RefreshCw aria-hidden className="size-5" />
            Aktualisieren
          </Button>
        </div>
        {calendars.isError ? <LoadError error={calendars.error} onRetry={() => void calendars.refetch()} /> : null}
        {calendars.isPending ? <p className="text-slate-500">Kalender werden geladen.</p> : null}
        {calendars.isSuccess && list.length === 0 ? (
          <p className="text-slate-500">Noch keine Kalender vorhanden.</p>
        ) : null}
        <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
          {list.map((c) => {
            const syncing = sync.isPending && sync.variables === c.id;
            const failure = syncFailures[c.id];
            return (
              <div
                key={c.id}
                role="link"
                tabIndex={0}
                aria-label={`Kalender ${c.name} bearbeiten`}
                data-testid={`calendar-card-${c.id}`}
                className="flex cursor-pointer flex-col gap-3 rounded-3xl border border-slate-200 bg-white p-5 shadow-sm active:bg-slate-50"
                onClick={() => void navigate(editRoute(c))}
                onKeyDown={(e) => {
                  if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
                    e.preventDefault();
                    void navigate(editRoute(c));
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
                <p className="text-slate-800">{accessNames(c, userList)}</p>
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
                      onClick={(e) => {
                        e.stopPropagation();
                        sync.mutate(c.id);
                      }}
                    >
                      <RotateCcw aria-hidden className="size-5" />
                      Erneut versuchen
                    </Button>
                  </div>
                ) : null}
                <div className="flex flex-wrap items-start gap-2">
                  <IconButton
                    label="Kalender anzeigen"
                    testId={`calendar-view-${c.id}`}
                    onPress={() => void navigate(`/parent/calendars/${encodeURIComponent(c.id)}/view`)}
                  >
                    <Eye aria-hidden className="size-5" />
                  </IconButton>
                  <IconButton label="Kalender bearbeiten" onPress={() => void navigate(editRoute(c))}>
                    <SquarePen aria-hidden className="size-5" />
                  </IconButton>
                  <Button
                    type="button"
                    variant="secondary"
                    className="min-h-12"
                    data-testid={`calendar-sync-${c.id}`}
                    disabled={syncing}
                    onClick={(e) => {
                      e.stopPropagation();
                      sync.mutate(c.id);
                    }}
                  >
                    {syncing ? "Sync läuft..." : "Sync"}
                  </Button>
                  {c.provider === "GOOGLE" && c.calendarAccountId ? (
                    <GoogleReconnectButton
                      calendarAccountId={c.calendarAccountId}
                      token={token}
                      highlight={needsReconnect(c)}
                      onReconnected={() => void refresh()}
                    />
                  ) : null}
                  <Button
                    type="button"
                    variant="ghost"
                    className="min-h-12 text-red-600"
                    data-testid={`calendar-delete-${c.id}`}
                    onClick={(e) => {
                      e.stopPropagation();
                      setToDelete(c);
                    }}
                  >
                    <Trash2 aria-hidden className="size-5" />
                    Entfernen
                  </Button>
                </div>
              </div>
            );
          })}
        </div>
      </Card>
      <ConfirmDialog
        isOpen={toDelete !== null}
        title="Kalender entfernen?"
        message={
          toDelete?.provider === "GOOGLE"
            ? `${toDelete.name} wird aus Kios entfernt. Die Termine bleiben in Google unverändert erhalten.`
            : `${toDelete?.name ?? ""} wird entfernt; bereits erfasste Termine werden ausgeblendet.`
        }
        confirmLabel="Entfernen"
        variant="danger"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => {
          if (toDelete) remove.mutate(toDelete.id);
        }}
      />
    </main>
  );
}
