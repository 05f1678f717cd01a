// The update card of the system page: the core's update state, the install of a new version with
// its progress read every second while a step runs, and the restart that activates it.
import { FINAL_UPDATE_PHASES } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Download, Loader2, Power } from "lucide-react";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { ActionButton, Card, CardHeader, RefreshButton } from "../../ui";
import { ErrorText, InfoRow } from "./parts";

/** True when `phase` names a running step: present and none of the final phases. */
export function isRunningPhase(phase: string | undefined): boolean {
  return phase !== undefined && !(FINAL_UPDATE_PHASES as readonly string[]).includes(phase);
}

/** The update state and install progress from the core, the two steps, and what follows from them. */
function useUpdate(token: string, mayUpdate: boolean) {
  const queryClient = useQueryClient();
  const state = useQuery({
    queryKey: queryKeys.updateState(),
    queryFn: () => coreApi.getUpdateState(token),
    enabled: mayUpdate,
  });
  const status = useQuery({
    queryKey: queryKeys.updateInstallStatus(),
    queryFn: () => coreApi.getUpdateInstallStatus(token),
    enabled: mayUpdate,
    refetchInterval: (query) => (isRunningPhase(query.state.data?.phase) ? 1000 : false),
  });
  const install = useMutation({
    mutationFn: () => coreApi.startUpdateInstall(token),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.backups() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.updateInstallStatus() });
    },
  });
  const restart = useMutation({
    mutationFn: () => coreApi.restartForUpdate(token),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.updateState() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.updateInstallStatus() });
    },
  });

  const s = state.data;
  const st = status.data;
  const installing = install.isPending || isRunningPhase(st?.phase);
  const restartNeeded = Boolean(st?.restartRequired || s?.restartRequired);
  const target = st?.targetVersion ?? s?.latestVersion ?? "-";
  const mayInstall = mayUpdate && Boolean(s?.configured && s.updateAvailable) && !restartNeeded;
  const statusText =
    state.isPending && state.isFetching
      ? "Prüfe"
      : !s
        ? "-"
        : !s.configured
          ? "Nicht konfiguriert"
          : s.updateAvailable
            ? "Update verfügbar"
            : "Du bist auf dem neuesten Stand";
  const failure = state.error ?? install.error ?? restart.error;
  return { state, install, restart, s, st, installing, restartNeeded, target, mayInstall, statusText, failure };
}

export function UpdateCard({ token, mayUpdate }: { token: string; mayUpdate: boolean }) {
  const { state, install, restart, s, st, installing, restartNeeded, target, mayInstall, statusText, failure } =
    useUpdate(token, mayUpdate);
  return (
    <Card data-testid="system-update-card">
      <CardHeader title="Update">
        {mayUpdate ? (
          <RefreshButton
            label="Prüfen"
            testId="system-update-check-button"
            onRefresh={state.refetch}
            disabled={state.isFetching || installing}
          />
        ) : null}
      </CardHeader>
      <dl>
        <InfoRow label="Aktuell" value={s?.currentVersion ?? "-"} testId="system-update-current" />
        <InfoRow label="Neueste" value={s?.latestVersion ?? "-"} testId="system-update-latest" />
        <InfoRow label="Status" value={statusText} testId="system-update-status" />
      </dl>
      {s && s.configured === false ? (
        <p className="mt-3 font-semibold text-amber-700">Update-Konfiguration fehlt.</p>
      ) : null}
      {installing ? (
        <div
          className="mt-3 flex items-center gap-3 rounded-2xl bg-slate-100 px-4 py-3 font-semibold text-slate-800"
          role="status"
          data-testid="system-update-progress"
        >
          <Loader2 aria-hidden="true" className="size-5 shrink-0 animate-spin" />
          {install.isPending ? "Update wird gestartet" : st?.phaseText || "Update wird vorbereitet"}
        </div>
      ) : null}
      {st?.phase === "failed" ? (
        <p role="alert" className="mt-3 font-semibold text-red-700">
          {st.error ?? "Update konnte nicht installiert werden."}
        </p>
      ) : null}
      {restartNeeded ? (
        <p className="mt-3 font-semibold text-slate-800" data-testid="system-update-staged">
          {`Version ${target} wurde bereitgestellt. Neustart erforderlich.`}
        </p>
      ) : null}
      {mayInstall || restartNeeded ? (
        <div className="mt-4 flex flex-wrap gap-3">
          {mayInstall ? (
            <ActionButton
              action={install}
              icon={Download}
              testId="system-update-install-button"
              running={installing}
              spinner
            >
              Update installieren
            </ActionButton>
          ) : null}
          {restartNeeded ? (
            <ActionButton action={restart} icon={Power} testId="system-update-restart-button">
              Neustarten
            </ActionButton>
          ) : null}
        </div>
      ) : null}
      {failure ? (
        <ErrorText
          error={failure}
          fallback="Das Update ist fehlgeschlagen."
          testId="system-update-error"
          className="mt-3"
        />
      ) : null}
    </Card>
  );
}
