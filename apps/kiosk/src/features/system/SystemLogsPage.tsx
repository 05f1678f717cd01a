// "/parent/settings/logs": the log records of the installation's programs through the core,
// filtered by time range, program, severity and text, paged, and refreshed every five seconds
// while "Live" is on.
import type { LogComponent, LogSeverity, SystemLogEntry } from "@pellora/contracts";
import { useEffect, useMemo, useState } from "react";

import type { SystemLogFilters } from "../../api/client";
import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { Card, RefreshButton } from "../../ui";
import { WithParentSession } from "../parents";
import { formatLogTime, rangeStart, visibleText } from "./format";
import { ChoiceFilter, LogListPage, SearchFilter, usePagedLog } from "./LogList";
import { Pill, type PillTone } from "./parts";

export type LogRange = "1H" | "TODAY" | "7D" | "ALL";

export const LOG_RANGES: readonly (readonly [LogRange, string])[] = [
  ["1H", "1 Stunde"],
  ["TODAY", "Heute"],
  ["7D", "7 Tage"],
  ["ALL", "Alle"],
];
export const LOG_COMPONENT_CHOICES: readonly (readonly [LogComponent | "", string])[] = [
  ["", "Alle Komponenten"],
  ["supervisor", "Supervisor"],
  ["core", "Core"],
  ["agent", "Agent"],
  ["vision", "Vision"],
  ["ui", "UI"],
];
export const LOG_SEVERITY_CHOICES: readonly (readonly [LogSeverity | "", string])[] = [
  ["", "Info/Warn/Error"],
  ["error", "Error"],
  ["warn", "Warn"],
  ["info", "Info"],
  ["debug", "Debug"],
];

export const LOG_PAGE_SIZE = 200;
export const SEARCH_DELAY_MS = 300;
export const LIVE_INTERVAL_MS = 5000;

export interface LogChoices {
  range: LogRange;
  component: LogComponent | "";
  severity: LogSeverity | "";
  search: string;
}

/** The query of the log list for the page's choices; `from` is fixed at `now`. */
export function logFilter(choices: LogChoices, now: Date = new Date()): SystemLogFilters {
  const from = rangeStart(choices.range, now);
  const query = choices.search.trim();
  return {
    ...(from ? { from } : {}),
    ...(choices.component ? { component: choices.component } : {}),
    ...(choices.severity ? { severity: choices.severity } : {}),
    ...(query ? { query } : {}),
    limit: LOG_PAGE_SIZE,
  };
}

/** A record as the page draws it: message and fields as texts, escaped (and cut when huge) once, as the page arrives. */
interface ShownRecord {
  id: string;
  timestamp: string;
  component: string;
  stream: string;
  severity: string;
  message: string;
  fieldsText: string | null;
  pid: number | null;
}

function shown(record: SystemLogEntry): ShownRecord {
  const hasFields = Object.keys(record.fields).length > 0;
  return {
    id: record.id,
    timestamp: record.timestamp,
    component: record.component,
    stream: record.stream,
    severity: record.severity,
    message: visibleText(record.message),
    fieldsText: hasFields ? visibleText(JSON.stringify(record.fields, null, 2)) : null,
    pid: record.pid,
  };
}

const SEVERITY_TONES: Record<string, PillTone> = { error: "red", warn: "amber", debug: "grey" };

/**
 * The search in effect: the typed text, trimmed, `delay` ms after it last changed. A blank added or
 * removed at either end leaves it as it was, so the filter (and with it the loaded pages) stays.
 */
function useSearchInEffect(typed: string, delay: number): string {
  const [search, setSearch] = useState(() => typed.trim());
  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed.trim()), delay);
    return () => clearTimeout(timer);
  }, [typed, delay]);
  return search;
}

export function SystemLogsPage() {
  return <WithParentSession>{(token) => <LogsBody token={token} />}</WithParentSession>;
}

function LogsBody({ token }: { token: string }) {
  const [range, setRange] = useState<LogRange>("TODAY");
  const [component, setComponent] = useState<LogComponent | "">("");
  const [severity, setSeverity] = useState<LogSeverity | "">("");
  const [typed, setTyped] = useState("");
  const search = useSearchInEffect(typed, SEARCH_DELAY_MS);
  const [live, setLive] = useState(false);

  const filter = useMemo(() => logFilter({ range, component, severity, search }), [range, component, severity, search]);
  const logs = usePagedLog({
    queryKey: queryKeys.systemLogs(filter),
    fetchPage: async (cursor) => {
      const page = await coreApi.listSystemLogs(cursor ? { ...filter, cursor } : filter, token);
      return { rows: (page.data as SystemLogEntry[]).map(shown), nextCursor: page.meta.nextCursor };
    },
    refetchInterval: live ? LIVE_INTERVAL_MS : false,
  });

  return (
    <LogListPage
      testIds={{
        page: "system-logs-page",
        list: "logs-list",
        row: "log-record",
        more: "logs-more-button",
        loading: "logs-loading",
      }}
      kicker="System Logs"
      title="Logs"
      aside={
        <div className="flex flex-wrap items-center gap-3">
          <RefreshButton testId="logs-refresh-button" onRefresh={logs.query.refetch} />
          <label className="flex min-h-14 cursor-pointer items-center gap-3 rounded-2xl bg-slate-100 px-4 font-semibold">
            <input
              type="checkbox"
              role="switch"
              className="size-6 accent-slate-950"
              data-testid="logs-live-switch"
              checked={live}
              onChange={(e) => setLive(e.target.checked)}
            />
            Live
          </label>
        </div>
      }
      filters={
        <>
          <ChoiceFilter
            label="Zeitraum"
            testId="logs-range-select"
            value={range}
            choices={LOG_RANGES}
            onChange={setRange}
          />
          <ChoiceFilter
            label="Komponente"
            testId="logs-component-select"
            value={component}
            choices={LOG_COMPONENT_CHOICES}
            onChange={setComponent}
          />
          <ChoiceFilter
            label="Severity"
            testId="logs-severity-select"
            value={severity}
            choices={LOG_SEVERITY_CHOICES}
            onChange={setSeverity}
          />
          <SearchFilter placeholder="Meldung oder Feld" testId="logs-search-input" value={typed} onChange={setTyped} />
        </>
      }
      query={logs.query}
      rows={logs.rows}
      rowKey={(record) => record.id}
      renderRow={(record) => <LogRecordCard record={record} />}
      emptyText="Keine Logs gefunden."
      loadingText="Logs werden geladen."
    />
  );
}

function LogRecordCard({ record }: { record: ShownRecord }) {
  return (
    <Card className="grid grid-cols-1 gap-3 md:grid-cols-[9rem_1fr_auto]">
      <span className="font-mono text-slate-600">{formatLogTime(record.timestamp)}</span>
      <div className="flex min-w-0 flex-col gap-2">
        <div className="flex flex-wrap gap-2">
          <Pill tone={SEVERITY_TONES[record.severity] ?? "green"}>{record.severity}</Pill>
          <Pill>{record.component}</Pill>
          <Pill>{record.stream}</Pill>
        </div>
        <p className="max-h-72 overflow-auto font-semibold break-words whitespace-pre-wrap" data-testid="log-message">
          {record.message}
        </p>
        {record.fieldsText ? (
          <pre
            className="max-h-72 overflow-auto rounded-xl bg-slate-900 p-3 text-sm text-slate-100"
            data-testid="log-fields"
          >
            {record.fieldsText}
          </pre>
        ) : null}
      </div>
      <span className="text-slate-600">{record.pid !== null ? `PID ${record.pid}` : ""}</span>
    </Card>
  );
}
