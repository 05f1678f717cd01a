// "/parent/settings/system/sync": the core's sync jobs with filters, one job's details, and a
// retry of the failed ones.
import {
  SYNC_JOB_OPERATIONS,
  SYNC_JOB_STATUSES,
  type SyncJob,
  type SyncJobOperation,
  type SyncJobStatus,
} from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronDown, ChevronRight, RefreshCw, RotateCcw } from "lucide-react";
import { useState } from "react";

import type { SyncJobFilters } from "../../api/client";
import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Button, Card, fieldClass, PageTitle } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { clampSyncLimit, errorText, formatDateTime, shortError } from "./format";
import { FilterField, Pill, type PillTone } from "./parts";

export const SYNC_STATUS_LABELS: Record<SyncJobStatus, readonly [label: string, tone: PillTone]> = {
  PENDING: ["Ausstehend", "amber"],
  RUNNING: ["Läuft", "sky"],
  RETRY_WAIT: ["Wartet", "amber"],
  DONE: ["Fertig", "green"],
  FAILED: ["Fehler", "red"],
};

const KNOWN_ENTITY_TYPES = ["CALENDAR", "CALENDAR_EVENT", "LMSCLOUD_ACCOUNT"];

/** The suggestions of "Entity Type": the known kinds and those of the loaded jobs, once each, sorted. */
export function entityTypeSuggestions(jobs: readonly SyncJob[]): string[] {
  const all = new Set([...KNOWN_ENTITY_TYPES, ...jobs.map((j) => j.entityType)].filter((t) => t !== ""));
  return [...all].sort(new Intl.Collator("de-DE").compare);
}

/** The filter with `key` set to the trimmed text, or without the key when that is empty. */
export function withText(filter: SyncJobFilters, key: "provider" | "entityType", text: string): SyncJobFilters {
  const { [key]: _old, ...rest } = filter;
  const trimmed = text.trim();
  return trimmed === "" ? rest : { ...rest, [key]: trimmed };
}

export function SyncJobsPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <SyncJobsBody token={token} />;
}

function SyncJobsBody({ token }: { token: string }) {
  const queryClient = useQueryClient();
  const [filter, setFilter] = useState<SyncJobFilters>({ limit: 50 });
  const [openId, setOpenId] = useState<string | null>(null);

  const jobs = useQuery({
    queryKey: queryKeys.syncJobsBy(filter),
    queryFn: () => coreApi.listSyncJobs(filter, token),
  });
  const retry = useMutation({
    mutationFn: () => coreApi.retryFailedSync(token),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.systemDiagnostics() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.syncJobs() });
    },
  });
  const list = (jobs.data?.data ?? []) as SyncJob[];

  const choose = (key: "status" | "operation", value: string) => {
    const { [key]: _old, ...rest } = filter;
    setFilter(value === "" ? rest : { ...rest, [key]: value });
  };

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="sync-jobs-page">
      <BackLink to="/parent/settings/system" testId="parent-back-button" />
      <PageTitle kicker="Synchronisierung" title="Sync-Jobs">
        <div className="flex flex-wrap gap-3">
          <Button
            variant="secondary"
            type="button"
            data-testid="sync-refresh-button"
            disabled={jobs.isFetching}
            onClick={() => void jobs.refetch()}
          >
            <RefreshCw aria-hidden="true" className="size-5" />
            Aktualisieren
          </Button>
          <Button
            type="button"
            data-testid="sync-retry-button"
            disabled={retry.isPending}
            onClick={() => retry.mutate()}
          >
            <RotateCcw aria-hidden="true" className="size-5" />
            Fehler erneut versuchen
          </Button>
        </div>
      </PageTitle>

      <Card className="grid grid-cols-1 gap-4 md:grid-cols-5">
        <FilterField label="Status">
          {(id) => (
            <select
              id={id}
              className={fieldClass}
              data-testid="sync-status-select"
              value={filter.status ?? ""}
              onChange={(e) => choose("status", e.target.value)}
            >
              <option value="">Alle</option>
              {SYNC_JOB_STATUSES.map((s) => (
                <option key={s} value={s}>
                  {s}
                </option>
              ))}
            </select>
          )}
        </FilterField>
        <FilterField label="Provider">
          {(id) => (
            <input
              id={id}
              className={fieldClass}
              placeholder="GOOGLE"
              data-testid="sync-provider-input"
              value={filter.provider ?? ""}
              onChange={(e) => setFilter((f) => withText(f, "provider", e.target.value))}
            />
          )}
        </FilterField>
        <FilterField label="Entity Type">
          {(id) => (
            <>
              <input
                id={id}
                className={fieldClass}
                placeholder="CALENDAR"
                list="sync-entity-type-options"
                data-testid="sync-entity-type-input"
                value={filter.entityType ?? ""}
                onChange={(e) => setFilter((f) => withText(f, "entityType", e.target.value))}
              />
              <datalist id="sync-entity-type-options">
                {entityTypeSuggestions(list).map((t) => (
                  <option key={t} value={t} />
                ))}
              </datalist>
            </>
          )}
        </FilterField>
        <FilterField label="Operation">
          {(id) => (
            <select
              id={id}
              className={fieldClass}
              data-testid="sync-operation-select"
              value={filter.operation ?? ""}
              onChange={(e) => choose("operation", e.target.value as SyncJobOperation | "")}
            >
              <option value="">Alle</option>
              {SYNC_JOB_OPERATIONS.map((o) => (
                <option key={o} value={o}>
                  {o}
                </option>
              ))}
            </select>
          )}
        </FilterField>
        <FilterField label="Limit">
          {(id) => (
            <input
              id={id}
              type="number"
              min={1}
              max={100}
              className={fieldClass}
              data-testid="sync-limit-input"
              value={filter.limit ?? 50}
              onChange={(e) => {
                const limit = clampSyncLimit(e.target.value);
                setFilter((f) => ({ ...f, limit }));
              }}
            />
          )}
        </FilterField>
      </Card>

      <ul className="flex flex-col gap-3">
        {list.map((job) => (
          <SyncJobCard
            key={job.id}
            job={job}
            open={openId === job.id}
            onToggle={() => setOpenId((id) => (id === job.id ? null : job.id))}
          />
        ))}
      </ul>
      {list.length === 0 && !jobs.isFetching ? (
        <p className="text-slate-500" data-testid="sync-jobs-empty">
          Keine Sync-Jobs gefunden.
        </p>
      ) : null}
      {jobs.isError ? (
        <p role="alert" className="font-semibold text-red-700" data-testid="sync-jobs-error">
          {errorText(jobs.error)}
        </p>
      ) : null}
      {retry.isError ? (
        <p role="alert" className="font-semibold text-red-700" data-testid="sync-retry-error">
          {errorText(retry.error)}
        </p>
      ) : null}
    </main>
  );
}

function SyncJobCard({ job, open, onToggle }: { job: SyncJob; open: boolean; onToggle(): void }) {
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
