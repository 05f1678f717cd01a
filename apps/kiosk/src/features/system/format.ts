// Texts of the system pages: dates and times, job lines, service lines, error texts and the
// filters' clamps. Pure functions, so the rules are tested as tables.
import { coreErrorText, PelloraApiError } from "../../api/errors";
import { inZone, parseMoment, type ZonedFormat, zonedFormat } from "../../lib/zonedTime";

const shortDateTime = zonedFormat({ dateStyle: "short", timeStyle: "short" });
const defaultDateTime = zonedFormat({
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
});
const dayMonthTime = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});
const dayMonthTimeSeconds = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
});
const timeOfDay = zonedFormat({ hour: "2-digit", minute: "2-digit", second: "2-digit" });

function formatWith(format: ZonedFormat, text: string | null | undefined): string {
  if (text === null || text === undefined || text === "") return "-";
  const moment = parseMoment(text);
  return moment ? format.format(moment) : text;
}

/** "-" when missing, the text itself when it is no date, else the short German date and time. */
export const formatDateTime = (text: string | null | undefined) => formatWith(shortDateTime, text);
/** The locale's default date and time with seconds (backups). */
export const formatFullDateTime = (text: string | null | undefined) => formatWith(defaultDateTime, text);
/** Day, month, hour and minute, without the year (audit entries). */
export const formatDayMonthTime = (text: string) => formatWith(dayMonthTime, text);
/** Day, month, hour, minute and second, without the year (log records). */
export const formatLogTime = (text: string) => formatWith(dayMonthTimeSeconds, text);
/** The time of day with seconds. */
export const formatTimeOfDay = (text: string | null | undefined) => formatWith(timeOfDay, text);

export interface JobLike {
  provider?: string;
  entityName?: string | null;
  entityId?: string;
  status?: string;
}

/** "provider · name (else id) · status", or "-" without a job. */
export function jobLine(job: JobLike | null | undefined): string {
  if (!job) return "-";
  return `${job.provider ?? ""} · ${job.entityName ?? job.entityId ?? ""} · ${job.status ?? ""}`;
}

export interface ServiceStatusLike {
  pid?: number | null;
  status?: string;
  restartCount?: number;
}

/** The line of one service of the runtime descriptor. */
export function describeServiceStatus(service: ServiceStatusLike | null | undefined): string {
  if (!service || typeof service !== "object") return "-";
  const restarts = typeof service.restartCount === "number" ? service.restartCount : 0;
  const noPid = service.pid === undefined || service.pid === null;
  if (noPid && service.status === "STOPPED" && restarts === 0) return "Nicht konfiguriert";
  const status = service.status ?? "-";
  return restarts > 0 ? `${status}, ${restarts} Neustarts` : status;
}

/** The text a failure's codes are looked for in: the core names the reason in its message, its code says the same where the message does not. */
function codesOf(error: unknown): string {
  if (error instanceof PelloraApiError) return `${error.message} ${error.code}`;
  return error instanceof Error ? error.message : String(error);
}

const RUNTIME_REFUSED = "Der Core hat die Anfrage abgelehnt.";

/** What the power card says about a refused shutdown. */
export function describeShutdownError(error: unknown): string {
  const text = codesOf(error);
  if (text.includes("RUNTIME_SUPERVISOR_NOT_AVAILABLE")) return "Die Anwendung läuft nicht unter dem Supervisor.";
  if (text.includes("RUNTIME_SHUTDOWN_PIN_INVALID")) return "PIN falsch.";
  if (text.includes("RUNTIME_SHUTDOWN_PERMISSION_REQUIRED"))
    return "Dieses Elternkonto darf die Anwendung nicht beenden.";
  // No message of the core's own, or no answer at all: a German line instead of a bare code.
  return coreErrorText(error, RUNTIME_REFUSED);
}

/**
 * A refused restart or shutdown for the family: the German line (a core message that starts
 * with its own code loses that prefix) and the core's code for a details line, when it sent one.
 */
export function describeRuntimeError(error: unknown): { text: string; code: string | null } {
  const code = error instanceof PelloraApiError && !error.code.startsWith("HTTP_") ? error.code : null;
  const text = describeShutdownError(error);
  const bare = code && text.startsWith(`${code}: `) ? text.slice(code.length + 2) : text;
  return { text: bare || text, code };
}

/** The first line of an error text, at most 240 characters and "…". */
export function shortError(text: string): string {
  const first = text.split(/\r?\n/, 1)[0] ?? "";
  return first.length > 240 ? `${first.slice(0, 240)}…` : first;
}

/** The sync list's limit from its field: truncated toward zero, 1 to 100; 50 when no number. */
export function clampSyncLimit(fieldText: string): number {
  const value = fieldText.trim() === "" ? 0 : Number(fieldText);
  if (!Number.isFinite(value)) return 50;
  return Math.min(100, Math.max(1, Math.trunc(value)));
}

/**
 * Most characters of a log or audit text the page draws. Up to this length a text is drawn whole
 * (a record whose message and fields both have it draws in about a tenth of a second in Chromium);
 * a 1 MB line blocks the page for most of a second each time it is drawn, so it is cut here.
 */
export const MAX_SHOWN_TEXT = 100_000;

/**
 * A text from the core as the page draws it: control characters other than line breaks and tabs
 * become visible escapes ("\u001b"), so they cannot move the cursor of a terminal copy or hide
 * text; a text longer than `MAX_SHOWN_TEXT` characters is cut there with its full length named.
 */
export function visibleText(text: string, max = MAX_SHOWN_TEXT): string {
  const cut = text.length > max ? text.slice(0, max) : text;
  const shown = cut.replace(
    // eslint-disable-next-line no-control-regex
    /[\u0000-\u0008\u000b-\u001f\u007f-\u009f]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`,
  );
  return text.length > max ? `${shown} … (${text.length.toLocaleString("de-DE")} Zeichen)` : shown;
}

/** A time range of the log and audit filters as the `from` moment (UTC with milliseconds). */
export function rangeStart(range: "1H" | "TODAY" | "7D" | "30D" | "ALL", now: Date = new Date()): string | undefined {
  if (range === "ALL") return undefined;
  if (range === "1H") return new Date(now.getTime() - 3_600_000).toISOString();
  // Days are counted on the family's calendar.
  const start = inZone(now);
  if (range === "TODAY") start.setHours(0, 0, 0, 0);
  else start.setDate(start.getDate() - (range === "7D" ? 7 : 30));
  return new Date(start.getTime()).toISOString();
}
