// Errors of core calls: the core's own error answers and records that do not match.
import type { z } from "zod/mini";

/** A core answer with a status outside 200-299. */
export class PelloraApiError extends Error {
  readonly status: number;
  readonly code: string;
  readonly details: unknown;

  constructor(message: string, status: number, code: string, details: unknown) {
    super(message);
    this.name = "PelloraApiError";
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

/** A core answer that does not match its record; the message names every failing field. */
export class ApiValidationError extends Error {
  readonly issues: readonly z.core.$ZodIssue[];

  constructor(issues: readonly z.core.$ZodIssue[]) {
    super(issues.map((i) => `${i.path.length ? i.path.map(String).join(".") : "(root)"}: ${i.message}`).join("; "));
    this.name = "ApiValidationError";
    this.issues = issues;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Builds the error for a failed status from the raw body text. Missing or unreadable
 * parts fall back to "PELLORA_API_<status>" and "HTTP_<status>"; details default to null.
 */
export function errorFromBody(status: number, bodyText: string | null): PelloraApiError {
  let body: unknown = null;
  if (bodyText !== null) {
    try {
      body = JSON.parse(bodyText);
    } catch {
      body = null;
    }
  }
  const error = isObject(body) && isObject(body.error) ? body.error : null;
  const code = error && typeof error.code === "string" ? error.code : `HTTP_${status}`;
  const message = error && typeof error.message === "string" ? error.message : `PELLORA_API_${status}`;
  const details = error && error.details !== undefined ? error.details : null;
  return new PelloraApiError(message, status, code, details);
}

/** True for the errors that end the kiosk session: status 401 or the code "UNAUTHORIZED". */
export function endsSession(error: unknown): boolean {
  return error instanceof PelloraApiError && (error.status === 401 || error.code === "UNAUTHORIZED");
}

/** The line shown when the core cannot be reached at all. */
export const CORE_UNREACHABLE = "Der Core ist nicht erreichbar.";

/**
 * True for a request that never got an answer: the browser's own fetch failure ("Failed to
 * fetch" in Chromium, "NetworkError when attempting to fetch resource." in Firefox, "Load
 * failed" in Safari), which names nothing a family could act on.
 */
export function isNetworkFailure(error: unknown): boolean {
  return (
    error instanceof Error &&
    !(error instanceof PelloraApiError) &&
    /^(Failed to fetch|NetworkError when attempting to fetch resource\.?|Load failed|fetch failed)$/.test(error.message)
  );
}

/**
 * A failure the kiosk raises itself whose message is already the German line for the screen (a
 * form rule, a row of a timetable that cannot be saved). Every other error of the page's own
 * making keeps its message for developers.
 */
export class ScreenMessageError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ScreenMessageError";
  }
}

/** A bare code such as "PELLORA_API_500" or "UNAUTHORIZED": no sentence for a family. */
const BARE_CODE = /^[A-Z][A-Z0-9_]*$/;

/**
 * The German line for any failure a page shows: the core's own message when it sent one, the
 * kiosk's own German line (`ScreenMessageError`), "Der Core ist nicht erreichbar." when no answer
 * came, else `fallback`. Never the browser's or the platform's English, never a record check's
 * field list, never a bare code such as "PELLORA_API_<status>".
 */
export function coreErrorText(error: unknown, fallback: string): string {
  if (isNetworkFailure(error)) return CORE_UNREACHABLE;
  if (error instanceof PelloraApiError || error instanceof ScreenMessageError)
    return sentenceOr(error.message, fallback);
  return fallback;
}

/**
 * The line for a failure whose own message is shown as it comes, whoever raised it: the core, the
 * browser's passkey helper (in the browser's words) or a record check of an answer (its field
 * list). As `coreErrorText` for no answer at all and for the core's bare codes; `fallback` for an
 * error without a message.
 */
export function ownMessageText(error: unknown, fallback: string): string {
  if (isNetworkFailure(error)) return CORE_UNREACHABLE;
  const message = typeof error === "object" && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === "string" ? sentenceOr(message, fallback) : fallback;
}

/** `message` when it says something; `fallback` for an empty one or a bare code. */
function sentenceOr(message: string, fallback: string): string {
  const trimmed = message.trim();
  return trimmed && !BARE_CODE.test(trimmed) ? message : fallback;
}
