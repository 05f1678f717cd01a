// One sync job in the list of the sync page: its state, entity and next retry, and on a press
// the job's details.
import type { SyncJob, SyncJobStatus } from "@pellora/contracts";
import { ChevronDown, ChevronRight } from "lucide-react";

import { Card } from "../../ui";
import { formatDateTime, shortError } from "./format";
import { Pill, type PillTone } from "./parts";

export const SYNC_STATUS_LABELS: Record<SyncJobStatus, readonly [label: string, tone: PillTone]> = {
  PENDING: ["Ausstehend", "amber"],
  RUNNING: ["Läuft", "sky"],
  RETRY_WAIT: ["Wartet", "amber"],
  DONE: ["Fertig", "green"],
  FAILED: ["Fehler", "red"],
};

export function SyncJobCard({ job, open, onToggle }: { job: SyncJob; open: boolean; onToggle(): void }) {
  const [label, tone] = SYNC_STATUS_LABELS[job.status];
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <li>
      <Card className="p-0" data-testid={`sync-job-row-${job.id}`}>
        <button
          type="button"
          aria-expanded={open}
          onClick={onToggle}
          className="flex w-full cursor-pointer items-center gap-4 rounded-3xl p-5 text-left hover:bg-slate-50"
        >
          <span className="flex size-11 shrink-0 items-center justify-center rounded-full bg-slate-100">
            <Chevron aria-hidden="true" className="size-5" />
          </span>
          <span className="flex min-w-0 flex-1 flex-col gap-1">
            <span className="flex flex-wrap items-center gap-2">
              <Pill tone={tone}>{label}</Pill>
              <span className="text-xl font-bold break-all">{job.entityName ?? job.entityId}</span>
              <Pill>{job.provider}</Pill>
              <Pill>{job.operation}</Pill>
            </span>
            <span className="text-slate-600">
              {`${job.entityType} · Versuche ${job.attempts} · Aktualisiert ${formatDateTime(job.updatedAt)}`}
            </span>
            {job.lastError ? (
              <span className="font-semibold break-words text-red-700">{shortError(job.lastError)}</span>
            ) : null}
          </span>
          <span className="shrink-0 text-slate-600" data-testid={`sync-job-next-${job.id}`}>
            {formatDateTime(job.nextRetryAt)}
          </span>
        </button>
        {open ? (
          <dl
            className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 border-t border-slate-100 px-5 py-4 font-mono text-sm"
            data-testid={`sync-job-details-${job.id}`}
          >
            {(
              [
                ["Job-ID", job.id],
                ["Entity-ID", job.entityId],
                ["Angelegt", formatDateTime(job.createdAt)],
                ["Gestartet", formatDateTime(job.startedAt)],
                ["Fertig", formatDateTime(job.completedAt)],
                ["Fehlerkategorie", job.errorCategory ?? "-"],
                ["Payload", job.payloadJson ?? "-"],
                ["Fehler", job.lastError ? shortError(job.lastError) : "-"],
              ] as const
            ).map(([k, v]) => (
              <div key={k} className="contents">
                <dt className="text-slate-500">{k}</dt>
                <dd className="break-all">{v}</dd>
              </div>
            ))}
          </dl>
        ) : null}
      </Card>
    </li>
  );
}
