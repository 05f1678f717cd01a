// The system log: the supervisor's JSON-lines files of its log folder when the stand-in runs
// under the supervisor, else the demo records; filtered and paged newest first.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { LOG_COMPONENTS, type LogComponent, type LogSeverity, SystemLogEntry } from "@pellora/contracts";

import { pageOf } from "./audit";

export interface LogQuery {
  components: LogComponent[];
  severities: LogSeverity[];
  query?: string;
  from?: string;
  to?: string;
  limit: number;
  cursor?: string;
}

/** The current (not rotated) files of the supervisor and its children: "<component>[.err].log.jsonl". */
const LOG_FILE = new RegExp(`^(${LOG_COMPONENTS.join("|")})(\\.err)?\\.log\\.jsonl$`);

/**
 * The records of one file. A line that is no record of the log's form is skipped: the files
 * are written by other programs while they are read, so a last half-written line is normal.
 */
export function parseLogLines(fileName: string, text: string): SystemLogEntry[] {
  const records: SystemLogEntry[] = [];
  const lines = text.split("\n");
  lines.forEach((line, index) => {
    if (line.trim() === "") return;
    let value: unknown;
    try {
      value = JSON.parse(line);
    } catch {
      return;
    }
    if (typeof value !== "object" || value === null || Array.isArray(value)) return;
    const raw = value as Record<string, unknown>;
    const pid = typeof raw.pid === "number" && Number.isInteger(raw.pid) && raw.pid > 0 ? raw.pid : null;
    const checked = SystemLogEntry.safeParse({ ...raw, pid, id: `${fileName}:${index + 1}` });
    if (checked.success) records.push(checked.data);
  });
  return records;
}

/** Every record of the current log files in `dir`; an unreadable folder or file gives none. */
export function readLogFolder(dir: string): SystemLogEntry[] {
  let names: string[];
  try {
    names = readdirSync(dir).filter((n) => LOG_FILE.test(n));
  } catch {
    return [];
  }
  return names.flatMap((name) => {
    try {
      return parseLogLines(name, readFileSync(join(dir, name), "utf8"));
    } catch {
      return [];
    }
  });
}

/** True when the record's message or fields contain `needle` (case-insensitive). */
function mentions(record: SystemLogEntry, needle: string): boolean {
  const lower = needle.toLocaleLowerCase("de-DE");
  return (
    record.message.toLocaleLowerCase("de-DE").includes(lower) ||
    JSON.stringify(record.fields).toLocaleLowerCase("de-DE").includes(lower)
  );
}

/** One page of `records` by `query`, newest first. */
export function listLogs(records: readonly SystemLogEntry[], query: LogQuery) {
  const from = query.from === undefined ? -Infinity : Date.parse(query.from);
  const to = query.to === undefined ? Infinity : Date.parse(query.to);
  const needle = query.query?.trim() ?? "";
  const matches = records.filter((r) => {
    const at = Date.parse(r.timestamp);
    return (
      at >= from &&
      at <= to &&
      (query.components.length === 0 || query.components.includes(r.component)) &&
      // Without a chosen severity the core leaves out debug records.
      (query.severities.length === 0 ? r.severity !== "debug" : query.severities.includes(r.severity)) &&
      (needle === "" || mentions(r, needle))
    );
  });
  matches.sort((a, b) => Date.parse(b.timestamp) - Date.parse(a.timestamp) || b.id.localeCompare(a.id));
  return pageOf(matches, query.limit, query.cursor);
}
