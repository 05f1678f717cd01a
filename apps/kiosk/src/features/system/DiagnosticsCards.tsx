// The two cards of the system page that read the core's diagnostics: the core's health and its
// sync state with the retry of failed jobs, and the live events of the UI socket and the core.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { RotateCcw } from "lucide-react";
import { Link } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { ActionButton, Card, CardHeader, RefreshButton } from "../../ui";
import { useKioskSessionStore } from "../auth";
import { formatDateTime, formatTimeOfDay, jobLine } from "./format";
import { InfoRow } from "./parts";
import type { SystemRights } from "./useSystemRights";

function useDiagnostics(token: string, maySync: boolean) {
  return useQuery({
    queryKey: queryKeys.systemDiagnostics(),
    queryFn: () => coreApi.systemDiagnostics(token),
    enabled: maySync,
  });
}

export function DiagnosticsCard({ token, rights }: { token: string; rights: SystemRights }) {
  const queryClient = useQueryClient();
  const health = useQuery({ queryKey: queryKeys.health(), queryFn: () => coreApi.health() });
  const diagnostics = useDiagnostics(token, rights.maySync);
  const retry = useMutation({
    mutationFn: () => coreApi.retryFailedSync(token),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.systemDiagnostics() }),
  });
  const d = diagnostics.data;
  const counts = d?.sync?.statusCounts;
  const providers = Object.entries(d?.sync?.providerCounts ?? {});
  return (
    <Card data-testid="system-diagnose-card">
      <CardHeader title="Diagnose">
        {rights.maySync ? <RefreshButton onRefresh={diagnostics.refetch} /> : null}
      </CardHeader>
      <dl>
        <InfoRow label="Core" value={health.data?.data.status ?? "STARTING"} testId="system-core-status" />
        <InfoRow label="DB" value={health.data?.data.database.status ?? "OK"} />
        <InfoRow label="Online" value={d?.connectivity ?? "ONLINE"} />
        <InfoRow label="Pending Sync" value={d?.pendingSyncCount ?? 0} />
        <InfoRow label="Running Sync" value={d?.runningSyncCount ?? 0} />
        <InfoRow label="Failed Sync" value={d?.failedSyncCount ?? 0} testId="system-failed-sync" />
        <InfoRow label="Nächster Retry" value={formatDateTime(d?.sync?.nextRetryAt)} />
        <InfoRow label="Ältester offener Job" value={jobLine(d?.sync?.oldestOpenJob)} />
        <InfoRow label="Letzter Fehler" value={jobLine(d?.sync?.latestFailedJob)} />
      </dl>
      {d?.sync ? (
        <div className="mt-3 text-sm text-slate-600" data-testid="system-sync-summary">
          <p>
            {`Status: Offen ${counts?.PENDING ?? 0}, läuft ${counts?.RUNNING ?? 0}, wartet ${counts?.RETRY_WAIT ?? 0}, fertig ${counts?.DONE ?? 0}, Fehler ${counts?.FAILED ?? 0}`}
          </p>
          <p>{`Provider: ${providers.length === 0 ? "-" : providers.map(([name, n]) => `${name} ${n}`).join(", ")}`}</p>
        </div>
      ) : null}
      {rights.maySync ? (
        <div className="mt-4 flex flex-wrap gap-3">
          <ActionButton action={retry} icon={RotateCcw} variant="secondary" testId="system-retry-sync-button">
            Erneut synchronisieren
          </ActionButton>
          <Link
            to="/parent/settings/system/sync"
            data-testid="system-sync-details-link"
            className="inline-flex min-h-14 items-center rounded-2xl px-5 font-semibold text-sky-700 hover:bg-sky-50"
          >
            Details
          </Link>
        </div>
      ) : null}
    </Card>
  );
}

export function LiveEventsCard({ token, rights }: { token: string; rights: SystemRights }) {
  const diagnostics = useDiagnostics(token, rights.maySync);
  const socket = useKioskSessionStore((s) => s.eventSocketStatus);
  const lastName = useKioskSessionStore((s) => s.lastUiEventName);
  const lastAt = useKioskSessionStore((s) => s.lastUiEventAt);
  const gesture = useKioskSessionStore((s) => s.lastUiGestureSummary);
  const ws = diagnostics.data?.events?.websocket;
  const recent = diagnostics.data?.events?.bus?.recent;
  return (
    <Card data-testid="system-live-events-card">
      <CardHeader title="Live Events">
        {rights.maySync ? <RefreshButton onRefresh={diagnostics.refetch} disabled={diagnostics.isFetching} /> : null}
      </CardHeader>
      <dl>
        <InfoRow label="UI WebSocket" value={socket} />
        <InfoRow label="UI Event" value={lastName ? `${lastName} ${formatTimeOfDay(lastAt)}` : "-"} />
        <InfoRow label="UI Geste" value={gesture || "-"} />
        <InfoRow label="Server Clients" value={ws?.connectedClients ?? 0} />
        <InfoRow
          label="Broadcast"
          value={
            ws?.lastBroadcastEventName ? `${ws.lastBroadcastEventName} an ${ws.lastBroadcastClientCount ?? 0}` : "-"
          }
        />
      </dl>
      {recent && recent.length === 0 ? <p className="mt-3 text-slate-500">Keine Events empfangen.</p> : null}
      {recent && recent.length > 0 ? (
        <ul className="mt-3 flex flex-col gap-2" data-testid="system-recent-events">
          {recent.slice(0, 5).map((event, index) => (
            <li key={`${event.name}-${event.receivedAt}-${index}`} className="rounded-xl bg-slate-50 px-3 py-2">
              <p className="flex justify-between gap-3">
                <strong className="break-all">{event.name}</strong>
                <span className="text-slate-500">{formatTimeOfDay(event.receivedAt)}</span>
              </p>
              <p className="text-sm break-all text-slate-600">{event.payloadSummary}</p>
            </li>
          ))}
        </ul>
      ) : null}
    </Card>
  );
}
