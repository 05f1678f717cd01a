// The face part of the identification page: what is enrolled, its match threshold, and the
// enrollment under way.
import { DEFAULT_FACE_MATCH_THRESHOLD, type FaceEnrollmentSession, type FaceIdentity } from "@pellora/contracts";
import { ScanFace, Trash2 } from "lucide-react";
import type { FormEvent } from "react";

import { zonedFormat } from "../../lib/zonedTime";
import { ActionButton, Button, Card, CardHeader, fieldClass } from "../../ui";
import { enrollmentReasonText, poseText } from "./accessTexts";
import { useFaceEnrollment } from "./useFaceEnrollment";
import { ValueRow } from "./ValueRow";

const hourMinute = zonedFormat({ hour: "2-digit", minute: "2-digit" });

export function FaceSection({ token, userId, faces }: { token: string; userId: string; faces: FaceIdentity[] }) {
  const face = useFaceEnrollment(token, userId, faces);
  const { active, current, start, remove, openSession } = face;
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
          <ValueRow label="Templates" value={String(face.templates)} />
          <ValueRow label="Threshold" value={current ? current.matchThreshold.toFixed(4) : "-"} />
          <ValueRow label="Modell" value={current?.modelVersion ?? "-"} />
        </dl>
        {current ? (
          <ThresholdForm
            key={`${current.id}-${current.matchThreshold}`}
            current={current}
            saving={face.threshold.isPending}
            onSave={(value) => face.threshold.mutate(value)}
          />
        ) : null}
        <div className="mt-4 flex flex-wrap gap-3">
          <ActionButton action={start} icon={ScanFace} testId="face-enroll-button">
            {active.length > 0 ? "Gesicht neu einlernen" : "Gesicht einrichten"}
          </ActionButton>
          <ActionButton
            action={remove}
            icon={Trash2}
            variant="ghost"
            testId="face-remove-button"
            disabled={active.length === 0}
          >
            Gesicht entfernen
          </ActionButton>
        </div>
      </Card>
      {openSession ? (
        <EnrollmentCard
          session={openSession}
          cancelling={face.cancel.isPending}
          confirming={face.confirm.isPending}
          onCancel={() => face.cancel.mutate(openSession.id)}
          onConfirm={() => face.confirm.mutate(openSession.id)}
        />
      ) : null}
    </>
  );
}

function ThresholdForm({
  current,
  saving,
  onSave,
}: {
  current: FaceIdentity;
  saving: boolean;
  onSave: (value: number) => void;
}) {
  const save = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    onSave(Number(new FormData(event.currentTarget).get("matchThreshold")));
  };
  return (
    <form className="mt-4 flex flex-wrap items-end gap-3" onSubmit={save} data-testid="face-threshold-form">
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
      <Button type="submit" variant="secondary" disabled={saving}>
        Speichern
      </Button>
    </form>
  );
}

function EnrollmentCard({
  session,
  cancelling,
  confirming,
  onCancel,
  onConfirm,
}: {
  session: FaceEnrollmentSession;
  cancelling: boolean;
  confirming: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <Card data-testid="face-enrollment-card">
      <CardHeader title="Enrollment">
        <Button type="button" variant="ghost" disabled={cancelling} onClick={onCancel}>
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
        disabled={session.status !== "READY" || confirming}
        onClick={onConfirm}
      >
        Bestätigen
      </Button>
    </Card>
  );
}
