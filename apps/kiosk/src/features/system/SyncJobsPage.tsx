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
import { RotateCcw } from "lucide-react";
import { type Dispatch, type SetStateAction, useState } from "react";

import type { SyncJobFilters } from "../../api/client";
import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { ActionButton, BackLink, Card, PageTitle, RefreshButton } from "../../ui";
import { WithParentSession } from "../parents";
import { clampSyncLimit } from "./format";
import { ChoiceFilter, InputFilter } from "./LogList";
import { ErrorText } from "./parts";
import { SyncJobCard } from "./SyncJobCard";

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
  return <WithParentSession>{(token) => <SyncJobsBody token={token} />}</WithParentSession>;
}

/** The list as filtered on the page, and the retry of the failed jobs. */
function useSyncJobs(token: string) {
  const queryClient = useQueryClient();
  const [filter, setFilter] = useState<SyncJobFilters>({ limit: 50 });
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
  return { filter, setFilter, jobs, list: (jobs.data?.data ?? []) as SyncJob[], retry };
}

function SyncJobsBody({ token }: { token: string }) {
  const { filter, setFilter, jobs, list, retry } = useSyncJobs(token);
  const [openId, setOpenId] = useState<string | null>(null);
  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="sync-jobs-page">
      <BackLink to="/parent/settings/system" testId="parent-back-button" />
      <PageTitle kicker="Synchronisierung" title="Sync-Jobs">
        <div className="flex flex-wrap gap-3">
          <RefreshButton testId="sync-refresh-button" onRefresh={jobs.refetch} disabled={jobs.isFetching} />
          <ActionButton action={retry} icon={RotateCcw} testId="sync-retry-button">
            Fehler erneut versuchen
          </ActionButton>
        </div>
      </PageTitle>

      <SyncJobFilterCard filter={filter} setFilter={setFilter} suggestions={entityTypeSuggestions(list)} />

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
        <ErrorText error={jobs.error} fallback="Die Sync-Jobs konnten nicht geladen werden." testId="sync-jobs-error" />
      ) : null}
      {retry.isError ? (
        <ErrorText error={retry.error} fallback="Der erneute Versuch ist fehlgeschlagen." testId="sync-retry-error" />
      ) : null}
    </main>
  );
}

const STATUS_CHOICES: readonly (readonly [SyncJobStatus | "", string])[] = [
  ["", "Alle"],
  ...SYNC_JOB_STATUSES.map((s) => [s, s] as const),
];
const OPERATION_CHOICES: readonly (readonly [SyncJobOperation | "", string])[] = [
  ["", "Alle"],
  ...SYNC_JOB_OPERATIONS.map((o) => [o, o] as const),
];

/** The filters of the list: status, provider, entity type (with suggestions), operation, limit. */
function SyncJobFilterCard({
  filter,
  setFilter,
  suggestions,
}: {
  filter: SyncJobFilters;
  setFilter: Dispatch<SetStateAction<SyncJobFilters>>;
  suggestions: readonly string[];
}) {
  /** The choice for `key` among `choices`; "Alle" ("") leaves the key out of the filter. */
  const choiceFilter = (
    key: "status" | "operation",
    label: string,
    choices: readonly (readonly [string, string])[],
  ) => (
    <ChoiceFilter
      label={label}
      testId={`sync-${key}-select`}
      value={filter[key] ?? ""}
      choices={choices}
      onChange={(value) => {
        const { [key]: _old, ...rest } = filter;
        setFilter(value === "" ? rest : { ...rest, [key]: value });
      }}
    />
  );
  return (
    <Card className="grid grid-cols-1 gap-4 md:grid-cols-5">
      {choiceFilter("status", "Status", STATUS_CHOICES)}
      <InputFilter
        label="Provider"
        placeholder="GOOGLE"
        testId="sync-provider-input"
        value={filter.provider ?? ""}
        onChange={(text) => setFilter((f) => withText(f, "provider", text))}
      />
      <InputFilter
        label="Entity Type"
        placeholder="CALENDAR"
        list="sync-entity-type-options"
        testId="sync-entity-type-input"
        value={filter.entityType ?? ""}
        onChange={(text) => setFilter((f) => withText(f, "entityType", text))}
      >
        <datalist id="sync-entity-type-options">
          {suggestions.map((t) => (
            <option key={t} value={t} />
          ))}
        </datalist>
      </InputFilter>
      {choiceFilter("operation", "Operation", OPERATION_CHOICES)}
      <InputFilter
        label="Limit"
        type="number"
        min={1}
        max={100}
        testId="sync-limit-input"
        value={filter.limit ?? 50}
        onChange={(text) => {
          const limit = clampSyncLimit(text);
          setFilter((f) => ({ ...f, limit }));
        }}
      />
    </Card>
  );
}
