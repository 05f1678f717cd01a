// The cards of the system page that ask the kiosk shell: the services of the runtime
// descriptor and the Windows prerequisite. Outside the shell they say so and stay idle.
import { useQuery } from "@tanstack/react-query";
import { Download } from "lucide-react";

import { queryKeys } from "../../api/queryKeys";
import { invokeShell } from "../../lib/shellBridge";
import { Card, CardHeader, RefreshButton } from "../../ui";
import { useKioskSessionStore } from "../auth";
import { describeServiceStatus, type ServiceStatusLike } from "./format";
import { ErrorText, InfoRow } from "./parts";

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

const OUTSIDE_SHELL = "Nur im Kiosk-Fenster verfügbar: dieser Browser hat keine Verbindung zur Kiosk-Shell.";

export function RuntimeCard({ insideShell }: { insideShell: boolean }) {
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
        <RefreshButton label="Prüfen" onRefresh={runtime.refetch} disabled={!insideShell || runtime.isFetching} />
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
        <ErrorText
          error={runtime.error}
          fallback="Die Runtime konnte nicht abgefragt werden."
          testId="system-runtime-error"
          className="mt-3"
        />
      ) : null}
      {!insideShell ? (
        <p className="mt-3 text-slate-500" data-testid="system-runtime-unavailable">
          {OUTSIDE_SHELL}
        </p>
      ) : null}
    </Card>
  );
}

export function WindowsRuntimeCard({ insideShell }: { insideShell: boolean }) {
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
        <RefreshButton
          label="Prüfen"
          testId="system-windows-runtime-check"
          onRefresh={check.refetch}
          disabled={!insideShell || check.isFetching}
        />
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
