// "/parent/profiles/:userId/access": how one person is recognised: their face for the camera
// (enrolled through the core and the vision sidecar, with its match threshold) and, for a
// parent, the passkeys they sign in with.
import {
  DEFAULT_FACE_MATCH_THRESHOLD,
  FACE_ENROLLMENT_END_STATES,
  type FaceEnrollmentSession,
  type FaceIdentity,
  type PasskeyCredential,
} from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { KeyRound, RefreshCw, ScanFace, Smartphone, Trash2 } from "lucide-react";
import { type FormEvent, useState } from "react";
import { useParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { zonedFormat } from "../../lib/zonedTime";
import { BackLink, Button, Card, CardHeader, fieldClass } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { registerPasskey } from "../auth/passkeyHelper";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { useUsers } from "../people/usersQuery";
import { enrollmentReasonText, failureText, passkeyDeviceText, passkeyTransportText, poseText } from "./accessTexts";

const ended = (status: string | undefined) =>
  status !== undefined && (FACE_ENROLLMENT_END_STATES as readonly string[]).includes(status);

const germanDate = zonedFormat({ dateStyle: "medium" });
const hourMinute = zonedFormat({ hour: "2-digit", minute: "2-digit" });

/** A row of a value list; its shown value is also its `data-value`. */
function ValueRow({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div
      className="flex items-baseline justify-between gap-4 border-b border-slate-100 py-2 last:border-b-0"
      data-value={value}
      data-testid={testId}
    >
      <dt className="text-slate-600">{label}</dt>
      <dd className="font-semibold">{value}</dd>
    </div>
  );
}

export function PersonAccessPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const { userId = "" } = useParams();
  if (!token) return <RedirectToParentLogin />;
  return <AccessBody token={token} userId={userId} />;
}

function AccessBody({ token, userId }: { token: string; userId: string }) {
  const users = useUsers(token);
  const person = users.data?.find((u) => u.id === userId);
  const faces = useQuery({
    queryKey: queryKeys.faceIdentities(userId),
    queryFn: () => coreApi.listFaceIdentities(userId, token),
  });
  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="person-access-page">
      <BackLink to="/parents/people" testId="parent-back-button" />
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <p className="text-sm font-bold tracking-wide text-slate-500 uppercase">Identifikation</p>
          <h1 className="text-3xl font-black" data-testid="profile-access-heading">
            {person?.displayName ?? "Person"}
          </h1>
        </div>
        <Button variant="secondary" type="button" onClick={() => void faces.refetch()}>
          <RefreshCw aria-hidden="true" className="size-5" />
          Aktualisieren
        </Button>
      </div>
      <div className="grid grid-cols-1 items-start gap-6 lg:grid-cols-2">
        <FaceSection token={token} userId={userId} faces={faces.data ?? []} />
        {person?.role === "PARENT" ? <PasskeysSection token={token} userId={userId} /> : null}
      </div>
    </main>
  );
}

function FaceSection({ token, userId, faces }: { token: string; userId: string; faces: FaceIdentity[] }) {
  const queryClient = useQueryClient();
  const refreshFaces = async () => {
    await queryClient.invalidateQueries({ queryKey: queryKeys.faceIdentities(userId) });
    await queryClient.invalidateQueries({ queryKey: queryKeys.users() });
  };
  const active = faces.filter((f) => f.active);
  const current = active[0] ?? null;
  const templates = active.reduce((sum, f) => sum + f.templateCount, 0);

  const [started, setStarted] = useState<FaceEnrollmentSession | null>(null);
  const poll = useQuery({
    queryKey: queryKeys.faceEnrollment(started?.id),
    queryFn: () => coreApi.getFaceEnrollment(started!.id, token),
    enabled: started !== null && !ended(started.status),
    refetchInterval: (query) => (ended(query.state.data?.status) ? false : 1000),
  });
  const session = started ? (poll.data?.id === started.id ? poll.data : started) : null;
  const open = session !== null && !ended(session.status);

  const start = useMutation({
    mutationFn: () => coreApi.startFaceEnrollment(userId, token),
    onSuccess: (s) => setStarted(s),
  });
  const confirm = useMutation({
    mutationFn: (id: string) => coreApi.confirmFaceEnrollment(id, token),
    onSuccess: async () => {
      setStarted(null);
      await refreshFaces();
    },
  });
  const cancel = useMutation({
    mutationFn: (id: string) => coreApi.cancelFaceEnrollment(id, token),
    onSuccess: () => setStarted(null),
  });
  const remove = useMutation({
    mutationFn: () => coreApi.removeFaceIdentities(userId, token),
    onSuccess: refreshFaces,
  });
  const threshold = useMutation({
    mutationFn: (value: number) => coreApi.updateFaceIdentityThreshold(current!.id, value, token),
    onSuccess: refreshFaces,
  });

  const saveThreshold = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const value = Number(new FormData(event.currentTarget).get("matchThreshold"));
    if (current) threshold.mutate(value);
  };

  return (
    <>
      <Card data-testid="face-card">
        <CardHeader title="Gesicht" />
        <dl data-testid="face-status-panel">
          <ValueRow
            label="Status"
            value={active.length > 0 ? "Eingerichtet" : "Nicht eingerichtet"}
            testId="face-status"
          />
          <ValueRow label="Gesichter" value={String(active.length)} testId="face-count" />
          <ValueRow label="Templates" value={String(templates)} />
          <ValueRow label="Threshold" value={current ? current.matchThreshold.toFixed(4) : "-"} />
          <ValueRow label="Modell" value={current?.modelVersion ?? "-"} />
        </dl>
        {current ? (
          <form
            key={`${current.id}-${current.matchThreshold}`}
            className="mt-4 flex flex-wrap items-end gap-3"
            onSubmit={saveThreshold}
            data-testid="face-threshold-form"
          >
            <label className="flex min-w-40 flex-1 flex-col gap-1 font-semibold">
              Override Threshold
              <input
                type="number"
                name="matchThreshold"
                min="0.35"
                max={DEFAULT_FACE_MATCH_THRESHOLD}
                step="0.01"
                required
                defaultValue={current.matchThreshold.toFixed(2)}
                className={fieldClass}
                data-testid="face-threshold-input"
              />
            </label>
            <Button type="submit" variant="secondary" disabled={threshold.isPending}>
              Speichern
            </Button>
          </form>
        ) : null}
        <div className="mt-4 flex flex-wrap gap-3">
          <Button
            type="button"
            data-testid="face-enroll-button"
            disabled={start.isPending}
            onClick={() => start.mutate()}
          >
            <ScanFace aria-hidden="true" className="size-5" />
            {active.length > 0 ? "Gesicht neu einlernen" : "Gesicht einrichten"}
          </Button>
          <Button
            type="button"
            variant="ghost"
            data-testid="face-remove-button"
            disabled={active.length === 0 || remove.isPending}
            onClick={() => remove.mutate()}
          >
            <Trash2 aria-hidden="true" className="size-5" />
            Gesicht entfernen
          </Button>
        </div>
      </Card>
      {open && session ? (
        <Card data-testid="face-enrollment-card">
          <CardHeader title="Enrollment">
            <Button type="button" variant="ghost" disabled={cancel.isPending} onClick={() => cancel.mutate(session.id)}>
              Abbrechen
            </Button>
          </CardHeader>
          <dl>
            <ValueRow label="Status" value={session.status} testId="face-enrollment-status" />
            <ValueRow
              label="Samples"
              value={`${session.acceptedSamples} / ${session.requiredSamples}`}
              testId="face-enrollment-samples"
            />
            <ValueRow label="Aktuelle Pose" value={poseText(session.currentPose)} testId="face-enrollment-pose" />
            <ValueRow label="Verworfen" value={String(session.rejectedSamples)} />
            <ValueRow
              label="Hinweis"
              value={enrollmentReasonText(session.lastRejectedReason)}
              testId="face-enrollment-hint"
            />
            <ValueRow label="Ablauf" value={hourMinute.format(new Date(session.expiresAt))} />
          </dl>
          <p className="mt-3 font-semibold text-slate-700">
            {session.status === "READY"
              ? "Samples bereit. Bitte bestätigen."
              : "Bitte ruhig vor der Kamera bleiben und den Kopf leicht in die angezeigte Richtung drehen."}
          </p>
          <Button
            type="button"
            className="mt-4"
            data-testid="face-enrollment-confirm-button"
            disabled={session.status !== "READY" || confirm.isPending}
            onClick={() => confirm.mutate(session.id)}
          >
            Bestätigen
          </Button>
        </Card>
      ) : null}
    </>
  );
}

function PasskeysSection({ token, userId }: { token: string; userId: string }) {
  const queryClient = useQueryClient();
  const passkeys = useQuery({
    queryKey: queryKeys.passkeys(userId),
    queryFn: () => coreApi.listPasskeys(userId, token),
  });
  const refresh = () => queryClient.invalidateQueries({ queryKey: queryKeys.passkeys(userId) });
  const [name, setName] = useState("");
  const [status, setStatus] = useState<string | null>(null);

  const register = useMutation({
    mutationFn: async (mode: "remoteDevice" | null) => {
      setStatus(mode === "remoteDevice" ? "Smartphone-Flow im Browser bestätigen." : "WebAuthn wartet.");
      const ceremony = await coreApi.beginPasskeyRegistration(
        mode ? { userId, preferredAuthenticatorType: mode } : { userId },
        token,
      );
      const response = await registerPasskey(ceremony.options);
      const label = name.trim();
      return coreApi.verifyPasskeyRegistration(
        { ceremonyId: ceremony.ceremonyId, response, ...(label ? { label } : {}) },
        token,
      );
    },
    onSuccess: async () => {
      setName("");
      setStatus("Passkey gespeichert.");
      await refresh();
    },
    onError: (error) => setStatus(failureText(error)),
  });
  const rename = useMutation({
    mutationFn: ({ id, label }: { id: string; label: string }) => coreApi.renamePasskey(userId, id, label, token),
    onSuccess: async () => {
      setStatus("Name gespeichert.");
      await refresh();
    },
    onError: (error) => setStatus(failureText(error)),
  });
  const revoke = useMutation({
    mutationFn: (id: string) => coreApi.revokePasskey(userId, id, token),
    onSuccess: async () => {
      setStatus("Passkey entfernt.");
      await refresh();
    },
    onError: (error) => setStatus(failureText(error)),
  });
  const busy = rename.isPending || revoke.isPending;
  const list = passkeys.data ?? [];

  return (
    <Card data-testid="passkeys-section">
      <CardHeader title="Passkeys" />
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          register.mutate(null);
        }}
      >
        <label className="flex flex-col gap-1 font-semibold">
          Name
          <input
            className={fieldClass}
            maxLength={80}
            placeholder="Handy, Tablet oder Security Key"
            data-testid="passkey-name-input"
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <div className="flex flex-wrap gap-3">
          <Button
            type="button"
            variant="secondary"
            disabled={register.isPending}
            onClick={() => register.mutate("remoteDevice")}
          >
            <Smartphone aria-hidden="true" className="size-5" />
            Smartphone hinzufügen
          </Button>
          <Button type="submit" data-testid="profile-passkey-other-button" disabled={register.isPending}>
            <KeyRound aria-hidden="true" className="size-5" />
            Anderer Passkey
          </Button>
        </div>
        <p className="text-sm text-slate-500">QR-Code oder Handy-Auswahl kommt vom Browser.</p>
      </form>
      {status ? (
        <p role="status" className="mt-3 font-semibold text-slate-800" data-testid="profile-passkey-status">
          {status}
        </p>
      ) : null}
      {passkeys.isPending ? <p className="mt-3 text-slate-500">Lädt.</p> : null}
      {passkeys.isSuccess && list.length === 0 ? <p className="mt-3 text-slate-500">Keine Passkeys.</p> : null}
      <ul className="mt-3 flex flex-col gap-3">
        {list.map((passkey) => (
          <PasskeyRow
            key={passkey.id}
            passkey={passkey}
            busy={busy}
            onRename={(label) => rename.mutate({ id: passkey.id, label })}
            onRevoke={() => revoke.mutate(passkey.id)}
          />
        ))}
      </ul>
    </Card>
  );
}

function PasskeyRow({
  passkey,
  busy,
  onRename,
  onRevoke,
}: {
  passkey: PasskeyCredential;
  busy: boolean;
  onRename(label: string): void;
  onRevoke(): void;
}) {
  const [editing, setEditing] = useState(false);
  const [label, setLabel] = useState(passkey.label);
  return (
    <li className="rounded-2xl border border-slate-200 p-4" data-testid={`passkey-row-${passkey.id}`}>
      <h3 className="text-lg font-bold break-words">{passkey.label}</h3>
      <p className="text-slate-600">{`${passkeyDeviceText(passkey)} · ${passkeyTransportText(passkey.transports)}`}</p>
      <p className="text-sm text-slate-500">
        {`Erstellt ${germanDate.format(new Date(passkey.createdAt))}`}
        {passkey.lastUsedAt ? ` · Zuletzt ${germanDate.format(new Date(passkey.lastUsedAt))}` : ""}
      </p>
      <div className="mt-3 flex flex-wrap gap-3">
        <Button type="button" variant="secondary" disabled={busy} onClick={() => setEditing((e) => !e)}>
          Passkey umbenennen
        </Button>
        <Button
          type="button"
          variant="ghost"
          data-testid={`passkey-remove-${passkey.id}`}
          disabled={busy}
          onClick={onRevoke}
        >
          <Trash2 aria-hidden="true" className="size-5" />
          Passkey entfernen
        </Button>
      </div>
      {editing ? (
        <form
          className="mt-3 flex flex-wrap items-end gap-3"
          onSubmit={(event) => {
            event.preventDefault();
            setEditing(false);
            onRename(label);
          }}
        >
          <label className="flex min-w-40 flex-1 flex-col gap-1 font-semibold">
            Name
            <input
              className={fieldClass}
              maxLength={80}
              value={label}
              onChange={(e) => setLabel(e.target.value)}
              data-testid={`passkey-rename-input-${passkey.id}`}
            />
          </label>
          <Button type="submit" disabled={busy || label.trim() === ""}>
            Speichern
          </Button>
        </form>
      ) : null}
    </li>
  );
}
