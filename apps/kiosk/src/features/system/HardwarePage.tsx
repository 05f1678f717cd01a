// "/parent/settings/hardware": the live state of the camera, the vision sidecar, presence and
// the display agent as the core reports it, read every second, and the presence switches.
import type { VisionSettings } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Card, CardHeader, PageTitle, RefreshButton } from "../../ui";
import { WithParentSession } from "../parents";
import { formatDateTime, formatTimeOfDay } from "./format";
import { InfoRow } from "./parts";

type Switch = Exclude<keyof VisionSettings, "cameraId">;

export const PRESENCE_SWITCHES: readonly (readonly [Switch, string])[] = [
  ["visionEnabled", "Kamera/Vision"],
  ["motionEnabled", "Bewegung erkennen"],
  ["wakeOnMotion", "Display wecken"],
  ["faceRecognitionEnabled", "Gesichtserkennung"],
  ["autoProfileEnabled", "Auto-Profil"],
];

/** The share of the picture of the last motion as a whole percentage ("5%"), or "-". */
export function motionAreaText(area: number | null | undefined): string {
  return typeof area === "number" && Number.isFinite(area) ? `${Math.round(area * 100)}%` : "-";
}

const yesNo = (value: boolean | undefined) => (value ? "Ja" : "Nein");

export function HardwarePage() {
  return <WithParentSession>{(token) => <HardwareBody token={token} />}</WithParentSession>;
}

function HardwareBody({ token }: { token: string }) {
  const status = useQuery({
    queryKey: queryKeys.visionStatus(),
    queryFn: () => coreApi.getVisionStatus(token),
    refetchInterval: 1000,
  });
  const s = status.data;
  const presence = s?.presence;
  const capabilities = s?.display.capabilities;

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="hardware-page">
      <BackLink to="/parents" />
      <PageTitle title="Hardware">
        <RefreshButton onRefresh={status.refetch} />
      </PageTitle>
      <div className="grid grid-cols-1 items-start gap-6 lg:grid-cols-2">
        <Card data-testid="hardware-camera-card">
          <CardHeader title="Kamera" />
          <dl>
            <InfoRow label="Vision Service" value={s?.visionService.connected ? "Verbunden" : "Nicht verbunden"} />
            <InfoRow label="Vision Status" value={s?.visionService.status ?? "UNKNOWN"} />
            <InfoRow label="Modus" value={s?.visionService.mode ?? "OFF"} />
            <InfoRow label="Kamera" value={s?.camera.connected ? "Verbunden" : "Nicht verbunden"} />
            <InfoRow label="Kamera-ID" value={s?.camera.selectedCameraId ?? "Auto"} />
          </dl>
        </Card>
        <PresenceCard token={token} settings={s?.settings} />
        <Card data-testid="hardware-display-card">
          <CardHeader title="Display Agent" />
          <dl>
            <InfoRow label="Agent" value={s?.display.agentAvailable ? "Verfügbar" : "Nicht verfügbar"} />
            <InfoRow label="Wake" value={yesNo(capabilities?.canWake)} />
            <InfoRow label="Helligkeit" value={yesNo(capabilities?.canControlBrightness)} />
          </dl>
        </Card>
        <Card data-testid="hardware-state-card">
          <CardHeader title="Zustand" />
          <dl>
            <InfoRow label="Presence" value={presence?.state ?? "AWAKE"} />
            <InfoRow label="Motion" value={presence?.motionActive ? "Aktiv" : "Ruhig"} testId="hardware-motion" />
            <InfoRow
              label="Motion Fläche"
              value={motionAreaText(presence?.lastMotionArea)}
              testId="hardware-motion-area"
            />
            <InfoRow
              label="Letzte Motion"
              value={presence?.lastMotionAt ? formatTimeOfDay(presence.lastMotionAt) : "Nie"}
            />
            <InfoRow label="Letzte Aktion" value={presence?.lastAction ?? "none"} />
            <InfoRow
              label="Vision zuletzt"
              value={s?.visionService.lastSeenAt ? formatDateTime(s.visionService.lastSeenAt) : "Nie"}
            />
          </dl>
        </Card>
      </div>
    </main>
  );
}

/** The presence switches; a press asks the core to turn the stored value round. */
function PresenceCard({ token, settings }: { token: string; settings: VisionSettings | undefined }) {
  const queryClient = useQueryClient();
  const change = useMutation({
    mutationFn: (patch: Partial<Record<Switch, boolean>>) => coreApi.updateVisionSettings(patch, token),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.visionStatus() }),
  });
  return (
    <Card data-testid="hardware-presence-card">
      <CardHeader title="Presence" />
      <ul className="flex flex-col">
        {PRESENCE_SWITCHES.map(([field, label]) => {
          // The stored value, not the box's own state: every press before the status reports
          // a change asks for the same new value.
          const stored = settings?.[field] ?? true;
          return (
            <li key={field} className="border-b border-slate-100 last:border-b-0">
              <label className="flex min-h-14 cursor-pointer items-center justify-between gap-4">
                <span className="font-semibold">{label}</span>
                <input
                  type="checkbox"
                  role="switch"
                  className="size-7 cursor-pointer accent-slate-950"
                  data-testid={`hardware-switch-${field}`}
                  checked={stored}
                  onChange={() => change.mutate({ [field]: !stored })}
                />
              </label>
            </li>
          );
        })}
      </ul>
    </Card>
  );
}
