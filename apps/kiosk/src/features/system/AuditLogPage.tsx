// "/parents/audit": what people and the system did, filtered by time range, area and person on
// the core, searched in the loaded entries, and paged.
import type { AuditActionGroup, AuditLogEntry } from "@pellora/contracts";
import { History } from "lucide-react";
import { useMemo, useState } from "react";

import type { AuditLogFilters } from "../../api/client";
import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { Card } from "../../ui";
import { WithParentSession } from "../parents";
import { useUsers } from "../people";
import { AUDIT_ACTION_LABELS, AUDIT_ENTITY_LABELS, AUDIT_GROUP_CHOICES } from "./auditLabels";
import { formatDayMonthTime, rangeStart, visibleText } from "./format";
import { ChoiceFilter, LogListPage, SearchFilter, usePagedLog } from "./LogList";
import { Pill } from "./parts";

export type AuditRange = "TODAY" | "7D" | "30D" | "ALL";
export const AUDIT_RANGES: readonly (readonly [AuditRange, string])[] = [
  ["TODAY", "Heute"],
  ["7D", "7 Tage"],
  ["30D", "30 Tage"],
  ["ALL", "Alle"],
];
export const AUDIT_PAGE_SIZE = 50;

/** The query of the audit list for the page's choices; `from` is fixed at `now`. */
export function auditFilter(
  choices: { range: AuditRange; group: AuditActionGroup | ""; person: string },
  now: Date = new Date(),
): AuditLogFilters {
  const from = rangeStart(choices.range, now);
  return {
    ...(from ? { from } : {}),
    ...(choices.group ? { actionGroup: choices.group } : {}),
    ...(choices.person ? { actorUserId: choices.person } : {}),
    limit: AUDIT_PAGE_SIZE,
  };
}

const nonEmptyText = (v: unknown): v is string => typeof v === "string" && v !== "";

/** The detail line of an entry from its metadata; its `entityId` (or nothing) when none applies. */
export function auditDetailLine(entry: Pick<AuditLogEntry, "metadata" | "entityId">): string {
  const m = entry.metadata;
  const parts: string[] = [];
  if (nonEmptyText(m.targetDisplayName)) parts.push(m.targetDisplayName);
  if (nonEmptyText(m.title)) parts.push(m.title);
  if (nonEmptyText(m.widgetType)) parts.push(m.widgetType);
  if (typeof m.stars === "number") parts.push(`${m.stars} Sterne`);
  if (nonEmptyText(m.boardId)) parts.push(`Board ${m.boardId}`);
  if (typeof m.retried === "number") parts.push(`${m.retried} Sync Jobs`);
  if (m.pinChanged === true) parts.push("PIN geändert");
  if (Array.isArray(m.changedFields) && m.changedFields.length > 0) {
    parts.push(`Felder: ${m.changedFields.map(String).join(", ")}`);
  }
  return parts.length > 0 ? parts.join(" · ") : (entry.entityId ?? "");
}

export const actorName = (entry: Pick<AuditLogEntry, "actorDisplayName">) => entry.actorDisplayName ?? "System";

/** True when the entry's label, actor, record kind or detail line holds `search` (German lower case). */
export function auditMatches(entry: AuditLogEntry, search: string): boolean {
  const needle = search.trim().toLocaleLowerCase("de-DE");
  if (needle === "") return true;
  return [
    AUDIT_ACTION_LABELS[entry.action],
    actorName(entry),
    AUDIT_ENTITY_LABELS[entry.entityType],
    auditDetailLine(entry),
  ].some((text) => text.toLocaleLowerCase("de-DE").includes(needle));
}

export function AuditLogPage() {
  return <WithParentSession>{(token) => <AuditBody token={token} />}</WithParentSession>;
}

function AuditBody({ token }: { token: string }) {
  const [range, setRange] = useState<AuditRange>("7D");
  const [group, setGroup] = useState<AuditActionGroup | "">("");
  const [person, setPerson] = useState("");
  const [search, setSearch] = useState("");
  const users = useUsers(token);

  const filter = useMemo(() => auditFilter({ range, group, person }), [range, group, person]);
  const audit = usePagedLog({
    queryKey: queryKeys.auditLogs(filter),
    fetchPage: async (cursor) => {
      const page = await coreApi.listAuditLogs(cursor ? { ...filter, cursor } : filter, token);
      return { rows: page.data as AuditLogEntry[], nextCursor: page.meta.nextCursor };
    },
  });
  const entries = audit.rows.filter((e) => auditMatches(e, search));
  const personChoices: (readonly [string, string])[] = [
    ["", "Alle Personen"],
    ["SYSTEM", "System"],
    ...(users.data ?? []).map((u) => [u.id, u.displayName] as const),
  ];

  return (
    <LogListPage
      testIds={{ page: "audit-log-page", list: "audit-list", row: "audit-entry", more: "audit-more-button" }}
      kicker="Audit Log"
      title="Aktivitäten"
      aside={
        <span className="flex size-16 items-center justify-center rounded-2xl bg-slate-950 text-white">
          <History aria-hidden="true" className="size-8" />
        </span>
      }
      filters={
        <>
          <ChoiceFilter
            label="Zeitraum"
            testId="audit-range-select"
            value={range}
            choices={AUDIT_RANGES}
            onChange={setRange}
          />
          <ChoiceFilter
            label="Bereich"
            testId="audit-group-select"
            value={group}
            choices={AUDIT_GROUP_CHOICES}
            onChange={setGroup}
          />
          <ChoiceFilter
            label="Person"
            testId="audit-person-select"
            value={person}
            choices={personChoices}
            onChange={setPerson}
          />
          <SearchFilter
            placeholder="Aktion oder Person"
            testId="audit-search-input"
            value={search}
            onChange={setSearch}
          />
        </>
      }
      query={audit.query}
      rows={entries}
      rowKey={(entry) => entry.id}
      renderRow={(entry) => <AuditEntryCard entry={entry} />}
      emptyText="Keine Aktivitäten gefunden."
      loadingText="Aktivitäten werden geladen."
    />
  );
}

function AuditEntryCard({ entry }: { entry: AuditLogEntry }) {
  return (
    <Card className="grid grid-cols-1 items-center gap-3 md:grid-cols-[8rem_1fr_auto]">
      <span className="font-mono text-slate-600">{formatDayMonthTime(entry.createdAt)}</span>
      <div className="flex min-w-0 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-xl font-bold" data-testid="audit-entry-action">
            {AUDIT_ACTION_LABELS[entry.action]}
          </span>
          <Pill>{AUDIT_ENTITY_LABELS[entry.entityType]}</Pill>
        </div>
        <p className="max-h-72 overflow-auto break-words text-slate-600" data-testid="audit-entry-detail">
          {visibleText(auditDetailLine(entry))}
        </p>
      </div>
      <Pill testId="audit-entry-actor">{visibleText(actorName(entry))}</Pill>
    </Card>
  );
}
