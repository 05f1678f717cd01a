// "/parent/settings/system": the state of the installation for a parent: the core's health and
// sync diagnostics, live events, restart and shutdown, the services of the runtime descriptor and
// the Windows prerequisite (both only inside the kiosk shell), the update and the backups.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Download, Power, RefreshCw, RotateCcw } from "lucide-react";
import { useRef, useState } from "react";
import { Link } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { invokeShell, isInsideShell } from "../../lib/shellBridge";
import { BackLink, Button, Card, CardHeader, PageTitle } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { BackupCard } from "./BackupCard";
import {
  describeRuntimeError,
  describeServiceStatus,
  errorText,
  formatDateTime,
  formatTimeOfDay,
  jobLine,
  type ServiceStatusLike,
} from "./format";
import { InfoRow, PinDialog } from "./parts";
import { UpdateCard } from "./UpdateCard";
import { type SystemRights, useSystemRights } from "./useSystemRights";

interface RuntimeDiagnostics {
  runtimeFile?: string;
  descriptor?: {
    supervisorPid?: number;
    core?: ServiceStatusLike;
    agent?: ServiceStatusLike;
    vision?: ServiceStatusLike;
    ui?: ServiceStatusLike;
  } | null;
}

interface WindowsPrerequisites {
  platform?: string;
  visualCppRuntimeRequired?: boolean;
  visualCppRuntimeInstalled?: boolean;
  visualCppRuntimeVersion?: string | null;
  visualCppRuntimeDownloadUrl?: string;
}

/** An http(s) address, else null: only such links are offered. */
function webAddress(text: string | undefined): string | null {
  if (!text) return null;
  try {
    const url = new URL(text);
    return url.protocol === "https:" || url.protocol === "http:" ? url.href : null;
  } catch {
    return null;
  }
}

export function SystemPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) {
    return (
      <main className="mx-auto max-w-md p-6">
        <RedirectToParentLogin />
      </main>
    );
  }
  return <SystemBody token={token} />;
}

function SystemBody({ token }: { token: string }) {
  const rights = useSystemRights(token);
  const insideShell = isInsideShell();
  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="system-page">
      <BackLink to="/parents" />
      <PageTitle title="System" />
      <div className="grid grid-cols-1 gap-6 lg:grid-cols-2">
        <DiagnosticsCard token={token} rights={rights} />
        <LiveEventsCard token={token} rights={rights} />
      </div>
      <div className="grid grid-cols-1 items-start gap-6 lg:grid-cols-2">
        {rights.mayRestart || rights.mayShutDown ? <PowerCard token={token} rights={rights} /> : null}
        <RuntimeCard insideShell={insideShell} />
        <WindowsRuntimeCard insideShell={insideShell} />
        <UpdateCard token={token} mayUpdate={rights.mayUpdate} />
        {rights.mayBackUp ? <BackupCard token={token} /> : null}
      </div>
    </main>
  );
}

function useDiagnostics(token: string, maySync: boolean) {
  return useQuery({
    queryKey: queryKeys.systemDiagnostics(),
    queryFn: () => coreApi.systemDiagnostics(token),
    enabled: maySync,
  });
}

function DiagnosticsCard({ token, rights }: { token: string; rights: SystemRights }) {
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
        {rights.maySync ? (
          <Button variant="secondary" type="button" onClick={() => void diagnostics.refetch()}>
            <RefreshCw aria-hidden="true" className="size-5" />
            Aktualisieren
          </Button>
        ) : null}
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
          <Button
            variant="secondary"
            type="button"
            data-testid="system-retry-sync-button"
            disabled={retry.isPending}
            onClick={() => retry.mutate()}
          >
            <RotateCcw aria-hidden="true" className="size-5" />
            Erneut synchronisieren
          </Button>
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

function LiveEventsCard({ token, rights }: { token: string; rights: SystemRights }) {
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
        {rights.maySync ? (
          <Button
            variant="secondary"
            type="button"
            disabled={diagnostics.isFetching}
            onClick={() => void diagnostics.refetch()}
          >
            <RefreshCw aria-hidden="true" className="size-5" />
            Aktualisieren
          </Button>
        ) : null}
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

function PowerCard({ token, rights }: { token: string; rights: SystemRights }) {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [pin, setPin] = useState("");
  // The PIN goes to the call from here, never as a mutation variable that the cache keeps.
  const pinForCall = useRef("");
  const restart = useMutation({ mutationFn: () => coreApi.restartSystem(token) });
  const shutdown = useMutation({
    mutationFn: () => {
      const typed = pinForCall.current;
      pinForCall.current = "";
      return coreApi.shutdownSystem(typed, token);
    },
    onSuccess: () => {
      setDialogOpen(false);
      setPin("");
    },
  });
  const close = () => {
    setDialogOpen(false);
    setPin("");
  };
  return (
    <Card data-testid="runtime-power-card">
      <CardHeader title={rights.mayShutDown ? "Anwendung beenden/neustarten" : "Neustart"} />
      <p className="text-slate-700">
        {rights.mayShutDown
          ? "Starte den Server-Prozess neu oder beende mit passendem Recht den Supervisor und alle Kiosk-Prozesse."
          : "Starte den Server-Prozess neu."}
      </p>
      <div className="mt-4 flex flex-wrap gap-3">
        {rights.mayRestart ? (
          <Button
            variant="secondary"
            type="button"
            data-testid="system-restart-button"
            disabled={restart.isPending || restart.isSuccess}
            onClick={() => restart.mutate()}
          >
            <Power aria-hidden="true" className="size-5" />
            {restart.isSuccess ? "Neustart eingeleitet …" : "Programm neustarten"}
          </Button>
        ) : null}
        {rights.mayShutDown ? (
          <Button
            variant="secondary"
            type="button"
            data-testid="runtime-shutdown-button"
            disabled={shutdown.isPending || shutdown.isSuccess}
            onClick={() => {
              setPin("");
              setDialogOpen(true);
            }}
          >
            <Power aria-hidden="true" className="size-5" />
            {shutdown.isSuccess ? "Beenden eingeleitet …" : "Anwendung beenden"}
          </Button>
        ) : null}
      </div>
      {restart.isError ? <RuntimeError error={restart.error} testId="system-restart-error" /> : null}
      {shutdown.isError ? <RuntimeError error={shutdown.error} testId="runtime-shutdown-error" /> : null}
      {dialogOpen ? (
        <PinDialog
          title="Anwendung beenden?"
          text="Der Supervisor beendet Core, UI, Agent und Vision. Gib deine Eltern-PIN ein, um fortzufahren."
          confirmLabel="Endgültig beenden"
          pin={pin}
          onPinChange={setPin}
          onCancel={close}
          onConfirm={() => {
            pinForCall.current = pin;
            shutdown.mutate();
          }}
          pending={shutdown.isPending}
          error={shutdown.isError ? describeRuntimeError(shutdown.error).text : null}
          testIds={{ input: "runtime-shutdown-pin-input", confirm: "runtime-shutdown-confirm-button" }}
        />
      ) : null}
    </Card>
  );
}

const OUTSIDE_SHELL = "Nur im Kiosk-Fenster verfügbar: dieser Browser hat keine Verbindung zur Kiosk-Shell.";

function RuntimeCard({ insideShell }: { insideShell: boolean }) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const runtime = useQuery({
    queryKey: queryKeys.runtimeDiagnostics(),
    queryFn: () => invokeShell("get_runtime_diagnostics", {}) as Promise<RuntimeDiagnostics>,
    enabled: token !== null && insideShell,
    retry: false,
  });
  const descriptor = runtime.data?.descriptor ?? null;
  const service = (key: "core" | "agent" | "vision" | "ui") =>
    runtime.data ? describeServiceStatus(descriptor?.[key]) : "-";
  return (
    <Card data-testid="system-runtime-card">
      <CardHeader title="Runtime">
        <Button
          variant="secondary"
          type="button"
          disabled={!insideShell || runtime.isFetching}
          onClick={() => void runtime.refetch()}
        >
          <RefreshCw aria-hidden="true" className="size-5" />
          Prüfen
        </Button>
      </CardHeader>
      <dl>
        <InfoRow
          label="Launcher"
          value={descriptor?.supervisorPid !== undefined ? String(descriptor.supervisorPid) : "-"}
          testId="system-runtime-launcher"
        />
        <InfoRow label="Core" value={service("core")} testId="system-runtime-core" />
        <InfoRow label="Agent" value={service("agent")} testId="system-runtime-agent" />
        <InfoRow label="Vision" value={service("vision")} testId="system-runtime-vision" />
        <InfoRow label="UI" value={service("ui")} testId="system-runtime-ui" />
      </dl>
      {runtime.data?.runtimeFile ? (
        <p className="mt-2 text-sm break-all text-slate-500" data-testid="system-runtime-file">
          {runtime.data.runtimeFile}
        </p>
      ) : null}
      {runtime.isError ? (
        <p role="alert" className="mt-3 font-semibold text-red-700" data-testid="system-runtime-error">
          {errorText(runtime.error)}
        </p>
      ) : null}
      {!insideShell ? (
        <p className="mt-3 text-slate-500" data-testid="system-runtime-unavailable">
          {OUTSIDE_SHELL}
        </p>
      ) : null}
    </Card>
  );
}

function WindowsRuntimeCard({ insideShell }: { insideShell: boolean }) {
  const check = useQuery({
    queryKey: queryKeys.windowsPrerequisites(),
    queryFn: () => invokeShell("get_windows_prerequisite_status", {}) as Promise<WindowsPrerequisites>,
    enabled: false,
    retry: false,
  });
  const status = check.data;
  const cpp = !status
    ? "-"
    : status.visualCppRuntimeRequired === false
      ? "Nicht erforderlich"
      : status.visualCppRuntimeInstalled
        ? "Installiert"
        : "Fehlt";
  const download =
    status?.visualCppRuntimeRequired !== false && status && !status.visualCppRuntimeInstalled
      ? webAddress(status.visualCppRuntimeDownloadUrl)
      : null;
  return (
    <Card data-testid="system-windows-runtime-card">
      <CardHeader title="Windows Runtime">
        <Button
          variant="secondary"
          type="button"
          data-testid="system-windows-runtime-check"
          disabled={!insideShell || check.isFetching}
          onClick={() => void check.refetch()}
        >
          <RefreshCw aria-hidden="true" className="size-5" />
          Prüfen
        </Button>
      </CardHeader>
      <dl>
        <InfoRow label="Plattform" value={status?.platform ?? "-"} testId="system-windows-platform" />
        <InfoRow label="Visual C++" value={cpp} testId="system-windows-cpp" />
        <InfoRow label="Version" value={status?.visualCppRuntimeVersion ?? "-"} />
      </dl>
      {download ? (
        <a
          href={download}
          target="_blank"
          rel="noreferrer"
          className="mt-4 inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-950 px-5 font-semibold text-white hover:bg-slate-800"
        >
          <Download aria-hidden="true" className="size-5" />
          Microsoft Runtime installieren
        </a>
      ) : null}
      {!insideShell ? <p className="mt-3 text-slate-500">{OUTSIDE_SHELL}</p> : null}
    </Card>
  );
}

/** A refused restart or shutdown: the German line, and the core's code on a details line below. */
function RuntimeError({ error, testId }: { error: unknown; testId: string }) {
  const { text, code } = describeRuntimeError(error);
  return (
    <div role="alert" className="mt-3">
      <p className="m-0 font-semibold text-red-700" data-testid={testId}>
        {text}
      </p>
      {code ? (
        <p className="m-0 text-sm text-slate-500" data-testid={`${testId}-code`}>
          Details: {code}
        </p>
      ) : null}
    </div>
  );
}
