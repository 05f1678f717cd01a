// "/parent/calendars": every calendar with its people, sync state and errors, and per calendar
// view, edit, sync, Google reconnect and removal.
import type { Calendar } from "@pellora/contracts";
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../../api/core";
import { coreErrorText } from "../../../api/errors";
import { queryKeys } from "../../../api/queryKeys";
import { BackLink, Card, ConfirmDialog, PageHead, RefreshButton } from "../../../ui";
import { NewLink } from "../../admin";
import { ListLoadLines } from "../../admin";
import { WithParentSession } from "../../parents";
import { useUsers } from "../../people";
import { CalendarCard } from "./CalendarCard";
import { useCalendarRefresh } from "./useCalendarRefresh";

export function CalendarManagementPage() {
  return <WithParentSession>{(token) => <CalendarManagement token={token} />}</WithParentSession>;
}

/** Syncing a calendar now; a failure stays shown on its card until its next sync succeeds. */
function useCalendarSync(token: string, refresh: () => Promise<void>) {
  const [failures, setFailures] = useState<Record<string, string>>({});
  const sync = useMutation({
    mutationFn: (id: string) => coreApi.syncCalendar(id, token),
    onSuccess: async (_, id) => {
      setFailures(({ [id]: _gone, ...rest }) => rest);
      await refresh();
    },
    onError: async (error, id) => {
      setFailures((all) => ({ ...all, [id]: coreErrorText(error, "Unbekannter Fehler") }));
      await refresh();
    },
  });
  return {
    failureOf: (id: string): string | undefined => failures[id],
    isSyncing: (id: string) => sync.isPending && sync.variables === id,
    sync: (id: string) => sync.mutate(id),
  };
}

/** "Kalender entfernen?": a Google calendar's events stay in Google; a local one's are hidden. */
function RemoveCalendarDialog({
  calendar,
  isPending,
  onCancel,
  onConfirm,
}: {
  calendar: Calendar | null;
  isPending: boolean;
  onCancel: () => void;
  onConfirm: (calendar: Calendar) => void;
}) {
  return (
    <ConfirmDialog
      isOpen={calendar !== null}
      title="Kalender entfernen?"
      message={
        calendar?.provider === "GOOGLE"
          ? `${calendar.name} wird aus Kios entfernt. Die Termine bleiben in Google unverändert erhalten.`
          : `${calendar?.name ?? ""} wird entfernt; bereits erfasste Termine werden ausgeblendet.`
      }
      confirmLabel="Entfernen"
      variant="danger"
      isPending={isPending}
      onCancel={onCancel}
      onConfirm={() => {
        if (calendar) onConfirm(calendar);
      }}
    />
  );
}

function CalendarManagement({ token }: { token: string }) {
  const navigate = useNavigate();
  const refresh = useCalendarRefresh();
  const users = useUsers(token);
  const calendars = useQuery({ queryKey: queryKeys.calendars(), queryFn: () => coreApi.listCalendars() });
  const [toDelete, setToDelete] = useState<Calendar | null>(null);
  const sync = useCalendarSync(token, refresh);
  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteCalendar(id, token),
    onSuccess: async () => {
      setToDelete(null);
      await refresh();
    },
  });

  const list = calendars.data ?? [];
  const calendarRoute = (c: Calendar, page: "edit" | "view") => `/parent/calendars/${encodeURIComponent(c.id)}/${page}`;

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
          <RefreshButton onRefresh={() => calendars.refetch()} />
        </div>
        <ListLoadLines
          query={calendars}
          loading="Kalender werden geladen."
          empty="Noch keine Kalender vorhanden."
          isEmpty={list.length === 0}
        />
        <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
          {list.map((c) => (
            <CalendarCard
              key={c.id}
              calendar={c}
              users={users.data ?? []}
              token={token}
              syncing={sync.isSyncing(c.id)}
              failure={sync.failureOf(c.id)}
              onView={() => void navigate(calendarRoute(c, "view"))}
              onEdit={() => void navigate(calendarRoute(c, "edit"))}
              onSync={() => sync.sync(c.id)}
              onDelete={() => setToDelete(c)}
              onReconnected={() => void refresh()}
            />
          ))}
        </div>
      </Card>
      <RemoveCalendarDialog
        calendar={toDelete}
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={(c) => remove.mutate(c.id)}
      />
    </main>
  );
}
