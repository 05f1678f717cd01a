// The one request routine every area of the core API goes through, the session-token headers
// and the checks that turn the core's envelopes into records.
import { listEnvelope, singleEnvelope } from "@pellora/contracts";
import { z } from "zod";

import { ApiValidationError, errorFromBody } from "./errors";

export type FetchImpl = (input: string, init?: RequestInit) => Promise<Response>;

export interface CoreApiClientOptions {
  /** Base of every request, e.g. "http://127.0.0.1:4317/api/v1", or where to read it at each call. */
  baseUrl: string | (() => string);
  /** Transport; the page's own fetch when not given. */
  fetchImpl?: FetchImpl;
}

export interface RequestOptions {
  method?: "GET" | "POST" | "PATCH" | "PUT" | "DELETE";
  headers?: Record<string, string>;
  body?: unknown;
}

export type Json = Record<string, unknown>;
type HeaderMap = Record<string, string>;

/** The transport every area's methods share. */
export class CoreHttp {
  private readonly base: () => string;
  private readonly fetchImpl: FetchImpl;

  constructor(options: CoreApiClientOptions) {
    const { baseUrl } = options;
    this.base = typeof baseUrl === "function" ? baseUrl : () => baseUrl;
    this.fetchImpl = options.fetchImpl ?? ((input, init) => globalThis.fetch(input, init));
  }

  /** Base of every request, read at the moment of the call. */
  get baseUrl(): string {
    return this.base();
  }

  /**
   * Sends one request: JSON content type always, the method's headers over it, the body as
   * JSON. Resolves with the parsed success body; rejects with `PelloraApiError` otherwise.
   */
  async request(path: string, options: RequestOptions = {}): Promise<unknown> {
    const init: RequestInit = {
      method: options.method ?? "GET",
      headers: { "content-type": "application/json", ...options.headers },
    };
    if (options.body !== undefined) init.body = JSON.stringify(options.body);
    const response = await this.fetchImpl(this.baseUrl + path, init);
    if (response.status >= 200 && response.status <= 299) {
      return JSON.parse(await response.text()) as unknown;
    }
    let text: string | null;
    try {
      text = await response.text();
    } catch {
      text = null;
    }
    throw errorFromBody(response.status, text);
  }

  /**
   * A plain GET with only the given headers, for the few endpoints whose failures are not in
   * the error envelope; a status outside 200-299 is a plain "PELLORA_API_<status>" error.
   */
  async fetchText(path: string, headers?: HeaderMap): Promise<string> {
    const url = this.baseUrl + path;
    const response = await (headers === undefined ? this.fetchImpl(url) : this.fetchImpl(url, { headers }));
    if (response.status < 200 || response.status > 299) throw new Error(`PELLORA_API_${response.status}`);
    return response.text();
  }
}

// --- session token headers ---------------------------------------------------------------

/** Options record of the methods that take their token inside it. */
export interface TokenOptions {
  sessionToken?: string | null;
}

/** A token text (sent whenever given, even empty) or an options record (sent when non-empty). */
export type TokenArg = string | TokenOptions | null | undefined;

const TOKEN_HEADER = "x-session-token";

/** Required group: the header is always sent, with the token as given. */
export const requiredToken = (token: string): HeaderMap => ({ [TOKEN_HEADER]: token });
/** Optional text: sent only when non-empty. */
export const optionalText = (token?: string | null): HeaderMap =>
  typeof token === "string" && token !== "" ? { [TOKEN_HEADER]: token } : {};
/** Optional options record: sent only when `sessionToken` is non-empty. */
export const optionalRecord = (options?: TokenOptions | null): HeaderMap => optionalText(options?.sessionToken);
/** Text or options record: a text is sent whenever given, a record when non-empty. */
export const optionalEither = (arg: TokenArg): HeaderMap =>
  typeof arg === "string" ? { [TOKEN_HEADER]: arg } : optionalRecord(arg);

// --- answer checks ---------------------------------------------------------------------------

/** `value` checked against `schema`; a mismatch is an `ApiValidationError` naming every failing field. */
export function checkRecord<T extends z.ZodType>(schema: T, value: unknown): z.output<T> {
  const result = schema.safeParse(value);
  if (!result.success) throw new ApiValidationError(result.error.issues);
  return result.data;
}

const isJsonObject = (v: unknown): v is Json => typeof v === "object" && v !== null;
const dataOf = (raw: unknown): unknown => (isJsonObject(raw) ? raw.data : undefined);

/** The whole `{ data }` envelope checked; its `data` returned. */
export const unwrapEnvelope = <T extends z.ZodType>(schema: T, raw: unknown): z.output<T> =>
  (checkRecord(singleEnvelope(schema), raw) as { data: z.output<T> }).data;

/** The whole `{ data: [...], meta }` list envelope checked; its `data` returned. */
export const unwrapListEnvelope = <T extends z.ZodType>(schema: T, raw: unknown): z.output<T>[] =>
  (checkRecord(listEnvelope(schema), raw) as { data: z.output<T>[] }).data;

/** Only `data` checked against the record; the rest of the body is not looked at. */
export const checkData = <T extends z.ZodType>(schema: T, raw: unknown): z.output<T> =>
  checkRecord(schema, dataOf(raw));

/** Only `data` checked against a list of the record. */
export const checkDataList = <T extends z.ZodType>(schema: T, raw: unknown): z.output<T>[] =>
  checkRecord(z.array(schema), dataOf(raw));

/**
 * `data` that must be an object (a list passes, null does not) and pass `extra`; otherwise a
 * plain error whose message is `code`.
 */
export function requireObjectData(code: string, raw: unknown, extra: (data: Json) => boolean = () => true): Json {
  const data = dataOf(raw);
  if (!isJsonObject(data) || !extra(data)) throw new Error(code);
  return data;
}

/** `data` that must be a list; otherwise a plain error whose message is `code`. */
export function requireListData(code: string, raw: unknown): unknown[] {
  const data = dataOf(raw);
  if (!Array.isArray(data)) throw new Error(code);
  return data;
}
