// The one request routine every area of the core API goes through, the typed endpoint call over
// it (path, query, body, session token, then a reader for the answer), and the readers that
// turn the core's envelopes into records.
import { listEnvelope, singleEnvelope } from "@pellora/contracts";
import { z } from "zod/mini";

import { ApiValidationError, errorFromBody } from "./errors";
import { buildQuery, type QueryPart } from "./query";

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

  /** One endpoint call: sends `method` to `path` (with the query and the session), then reads the answer. */
  async call<T>(method: Method, path: string, read: Reader<T>, options: CallOptions = {}): Promise<T> {
    const query = options.query ? buildQuery(options.query) : "";
    const raw = await this.request(path + query, { method, body: options.body, headers: sessionHeader(options) });
    return read(raw);
  }

  get<T>(path: string, read: Reader<T>, options?: CallOptions): Promise<T> {
    return this.call("GET", path, read, options);
  }

  post<T>(path: string, read: Reader<T>, options?: CallOptions): Promise<T> {
    return this.call("POST", path, read, options);
  }

  put<T>(path: string, read: Reader<T>, options?: CallOptions): Promise<T> {
    return this.call("PUT", path, read, options);
  }

  patch<T>(path: string, read: Reader<T>, options?: CallOptions): Promise<T> {
    return this.call("PATCH", path, read, options);
  }

  delete<T>(path: string, read: Reader<T>, options?: CallOptions): Promise<T> {
    return this.call("DELETE", path, read, options);
  }
}

type Method = NonNullable<RequestOptions["method"]>;

/** What one endpoint call sends besides its path. */
export interface CallOptions {
  /** Query keys, in this order (see `buildQuery`). */
  query?: readonly QueryPart[];
  body?: unknown;
  /** The session token of a call that needs a session: sent as given, also when empty. */
  token?: string;
  /** The session token of a call that also works without a session: sent only when non-empty. */
  optionalToken?: OptionalToken;
}

/** Turns a parsed success body into a method's result, refusing one that does not fit. */
export type Reader<T> = (raw: unknown) => T;

// --- session token header ----------------------------------------------------------------

/**
 * Every method takes the session token as a plain argument: a text where the call needs a
 * session, this where it also works without one.
 */
export type OptionalToken = string | null | undefined;

const TOKEN_HEADER = "x-session-token";

/** The session header of a call: a needed token always, an optional one when non-empty. */
export function sessionHeader({ token, optionalToken }: Pick<CallOptions, "token" | "optionalToken">): HeaderMap {
  if (token !== undefined) return { [TOKEN_HEADER]: token };
  return optionalToken ? { [TOKEN_HEADER]: optionalToken } : {};
}

// --- answer checks ---------------------------------------------------------------------------

/** `value` checked against `schema`; a mismatch is an `ApiValidationError` naming every failing field. */
export function checkRecord<T extends z.ZodMiniType>(schema: T, value: unknown): z.output<T> {
  const result = schema.safeParse(value);
  if (!result.success) throw new ApiValidationError(result.error.issues);
  return result.data;
}

const isJsonObject = (v: unknown): v is Json => typeof v === "object" && v !== null;
const dataOf = (raw: unknown): unknown => (isJsonObject(raw) ? raw.data : undefined);

/** The whole body checked against `schema` and returned as it is. */
export const wholeBody =
  <S extends z.ZodMiniType>(schema: S): Reader<z.output<S>> =>
  (raw) =>
    checkRecord(schema, raw);

/** The whole `{ data }` envelope checked; its `data` returned. */
export const single =
  <S extends z.ZodMiniType>(schema: S): Reader<z.output<S>> =>
  (raw) =>
    (checkRecord(singleEnvelope(schema), raw) as { data: z.output<S> }).data;

/** The whole `{ data: [...], meta }` list envelope checked; its `data` returned. */
export const list =
  <S extends z.ZodMiniType>(schema: S): Reader<z.output<S>[]> =>
  (raw) =>
    (checkRecord(listEnvelope(schema), raw) as { data: z.output<S>[] }).data;

/** Only `data` checked against the record; the rest of the body is not looked at. */
export const dataOnly =
  <S extends z.ZodMiniType>(schema: S): Reader<z.output<S>> =>
  (raw) =>
    checkRecord(schema, dataOf(raw));

/** Only `data` checked against a list of the record. */
export const dataListOnly =
  <S extends z.ZodMiniType>(schema: S): Reader<z.output<S>[]> =>
  (raw) =>
    checkRecord(z.array(schema), dataOf(raw));

/**
 * `data` that must be an object (a list passes, null does not) and, when given, pass `fits`;
 * otherwise a plain error whose message is `code`.
 */
export function objectData(code: string): Reader<Json>;
export function objectData<T extends Json>(code: string, fits: (data: Json) => data is T): Reader<T>;
export function objectData(code: string, fits: (data: Json) => boolean = () => true): Reader<Json> {
  return (raw) => {
    const data = dataOf(raw);
    if (!isJsonObject(data) || !fits(data)) throw new Error(code);
    return data;
  };
}

/**
 * A record of type `T` that the client checks only for being an object: its fields are not
 * looked at, so each may be missing (the page reads them with care).
 */
export type Unchecked<T> = T extends readonly (infer I)[]
  ? Unchecked<I>[]
  : T extends object
    ? { [K in keyof T]?: Unchecked<T[K]> }
    : T;

/** `data` that must be an object (a list passes, null does not), typed as the record `T` it stands for. */
export const uncheckedData = <T extends object>(code: string): Reader<Unchecked<T>> =>
  objectData(code, (_data): _data is Unchecked<T> & Json => true);

/** `data` that must be a list, its items not looked at; otherwise a plain error whose message is `code`. */
export const listData =
  (code: string): Reader<unknown[]> =>
  (raw) => {
    const data = dataOf(raw);
    if (!Array.isArray(data)) throw new Error(code);
    return data;
  };

/** For calls whose answer is not read. */
export const noAnswer: Reader<void> = () => undefined;
