// The runtime configuration record and the check that decides whether it can be applied.

export interface RuntimeConfig {
  coreHttpUrl: string;
  coreWsUrl: string;
  basePath?: string;
}

function hasScheme(text: unknown, schemes: readonly string[]): text is string {
  if (typeof text !== "string") return false;
  try {
    return schemes.includes(new URL(text).protocol);
  } catch {
    return false;
  }
}

/**
 * True when `value` can be applied: an http(s) API address, a ws(s) socket address and a
 * base path that is text when present. Anything else counts as no configuration.
 */
export function isUsableRuntimeConfig(value: unknown): value is RuntimeConfig {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  return (
    hasScheme(record.coreHttpUrl, ["http:", "https:"]) &&
    hasScheme(record.coreWsUrl, ["ws:", "wss:"]) &&
    (record.basePath === undefined || record.basePath === null || typeof record.basePath === "string")
  );
}
