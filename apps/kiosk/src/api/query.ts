// Query strings of core calls, form-encoded in the order the keys are given.

export type QueryValue = string | number | boolean | Date | readonly string[] | null | undefined;

/** One query key; `always` sends the key even with an empty text. */
export type QueryPart = readonly [key: string, value: QueryValue, always?: boolean];

/**
 * Builds "?k=v&..." or "" when no key was set. Texts count when non-empty (or `always`),
 * flags only when true (sent as "true"), numbers always (decimal), dates as UTC ISO text,
 * lists repeat the key once per value.
 */
export function buildQuery(parts: readonly QueryPart[]): string {
  const params = new URLSearchParams();
  for (const [key, value, always] of parts) {
    if (value === null || value === undefined) {
      if (always) params.append(key, "");
      continue;
    }
    if (typeof value === "string") {
      if (value !== "" || always) params.append(key, value);
    } else if (typeof value === "boolean") {
      if (value) params.append(key, "true");
    } else if (typeof value === "number") {
      params.append(key, String(value));
    } else if (value instanceof Date) {
      params.append(key, value.toISOString());
    } else {
      for (const item of value) params.append(key, item);
    }
  }
  const text = params.toString();
  return text ? `?${text}` : "";
}

/**
 * One path segment, percent-encoded so "/", "?" and "#" cannot leave it. Empty, "." and ".."
 * are refused: URL parsing folds them (also percent-encoded) into another path.
 */
export function seg(value: string | number): string {
  const text = String(value);
  if (text === "" || text === "." || text === "..") {
    throw new Error("PELLORA_INVALID_PATH_PARAMETER");
  }
  return encodeURIComponent(text);
}

/** The query parts of a filter record: each field under its own name, in the order of `keys`. */
export function filterQuery<F extends Partial<Record<K, QueryValue>>, K extends keyof F & string>(
  filters: F,
  keys: readonly K[],
): QueryPart[] {
  return keys.map((key) => [key, filters[key]]);
}
