// Dispatch of the stand-in's /api/v1 requests to the routes of every area. Every answer is
// checked against the shared records before it leaves, so the stand-in cannot drift from them.
import { ApiErrorBody, PLAIN_TEXT_MESSAGES } from "@pellora/contracts";
import { en } from "zod/locales";
import { config, type z } from "zod/mini";

import { ApiFailure } from "./apiFailure";
import type { ApiState, Session } from "./state";

// The records come without texts of their own for the plain checks: a 400's issues name what failed
// in words ("Too small: expected string to have >=1 characters"), not only "Invalid input".
config(en());

// Routes take the failure from here together with the rest of what they need.
export { ApiFailure };

export interface ApiRequest {
  method: string;
  /** Path below /api/v1, raw (still percent-encoded). */
  path: string;
  query: URLSearchParams;
  headers: Record<string, string | string[] | undefined>;
  body: unknown;
}

export interface ApiReply {
  status: number;
  body: unknown;
  /** Set for an answer that is a file rather than JSON. */
  file?: FileAnswer;
}

/** A route's answer that is a text file to download (a CSV export, say) rather than JSON. */
export class FileAnswer {
  constructor(
    readonly contentType: string,
    readonly fileName: string,
    readonly text: string,
  ) {}
}

export type TokenRule = "none" | "required" | "optional";

export interface RouteContext {
  params: string[];
  query: URLSearchParams;
  body: unknown;
  session: Session | null;
  /** The token the request carried, when it named a live session. */
  token: string | null;
  state: ApiState;
}

export interface Route {
  method: string;
  pattern: RegExp;
  token: TokenRule;
  /** The envelope the answer must match. */
  schema: z.ZodMiniType;
  handle(ctx: RouteContext): unknown;
}

/**
 * The request body checked against `schema`; a mismatch is a 400 naming every failing field. Its
 * message is the one `messages` gives the first failing field ("path:code" before "path", for
 * example "name:too_big"; "*" stands for any place in a list, as in "steps.*.title"), else the
 * record's own message where it is meant for the family (a name with an invisible character), else
 * a general one.
 */
export function parseBody<T extends z.ZodMiniType>(
  schema: T,
  body: unknown,
  messages: Readonly<Record<string, string>> = {},
): z.output<T> {
  const result = schema.safeParse(body);
  if (!result.success) {
    const issues = result.error.issues.map((i) => ({ path: i.path.map(String).join("."), message: i.message }));
    const first = result.error.issues[0];
    const path = issues[0]?.path ?? "";
    // A rule of the records whose message is meant for the family answers with that message.
    const shown = first && PLAIN_TEXT_MESSAGES.has(first.message) ? first.message : undefined;
    // A place in a list may also be named by "*" ("steps.*.title").
    const anyItem = path.replace(/(^|\.)\d+(?=\.|$)/g, "$1*");
    const message =
      messages[`${path}:${first?.code}`] ??
      messages[path] ??
      messages[`${anyItem}:${first?.code}`] ??
      messages[anyItem] ??
      shown ??
      "Die Anfrage ist ungültig.";
    throw new ApiFailure(400, "VALIDATION_ERROR", message, { issues });
  }
  return result.data;
}

function errorReply(status: number, code: string, message: string, details: unknown = null): ApiReply {
  const body = { error: { code, message, details } };
  ApiErrorBody.parse(body);
  return { status, body };
}

function headerText(value: string | string[] | undefined): string | undefined {
  return Array.isArray(value) ? value[0] : value;
}

/** Answers one /api/v1 request. Never rejects. */
export async function handleApi(
  state: ApiState,
  request: ApiRequest,
  routes: readonly Route[],
  log: (line: string) => void,
): Promise<ApiReply> {
  const candidates = routes.filter((r) => r.pattern.test(request.path));
  if (candidates.length === 0) return errorReply(404, "NOT_FOUND", "Diesen Endpunkt gibt es nicht.");
  const route = candidates.find((r) => r.method === request.method);
  if (!route) return errorReply(405, "METHOD_NOT_ALLOWED", "Diese Methode ist hier nicht erlaubt.");

  let params: string[];
  try {
    params = (route.pattern.exec(request.path) ?? []).slice(1).map((p) => decodeURIComponent(p));
  } catch {
    return errorReply(400, "BAD_PATH", "Der Pfad ist ungültig.");
  }

  let session: Session | null = null;
  const token = headerText(request.headers["x-session-token"]);
  if (route.token !== "none") {
    if (token !== undefined && token !== "") session = state.sessions.find(token);
    const unknownToken = token !== undefined && token !== "" && session === null;
    if ((route.token === "required" && session === null) || unknownToken) {
      return errorReply(401, "UNAUTHORIZED", "Keine gültige Sitzung. Bitte melde dich an.");
    }
  }

  // A change that ends in a failure of the stand-in itself is undone: an answer of 500 never
  // leaves a change applied.
  const before = request.method === "GET" || request.method === "HEAD" ? null : structuredClone(state.data);
  const failed = (reply: ApiReply): ApiReply => {
    if (before) state.data = before;
    return reply;
  };
  try {
    const body: unknown = await route.handle({
      params,
      query: request.query,
      body: request.body,
      session,
      token: session ? (token ?? null) : null,
      state,
    });
    const checked = route.schema.safeParse(body);
    if (!checked.success) {
      log(`answer of ${request.method} ${request.path} does not match its record: ${checked.error.message}`);
      return failed(errorReply(500, "STANDIN_CONTRACT_VIOLATION", "Die Antwort passt nicht zum Datensatz."));
    }
    if (body instanceof FileAnswer) return { status: 200, body: null, file: body };
    // An answer that cannot be written out fails here, while the change can still be undone.
    JSON.stringify(body);
    return { status: 200, body };
  } catch (error) {
    if (error instanceof ApiFailure) return errorReply(error.status, error.code, error.message, error.details);
    log(`${request.method} ${request.path} failed: ${String(error)}`);
    return failed(errorReply(500, "INTERNAL", "Interner Fehler."));
  }
}
