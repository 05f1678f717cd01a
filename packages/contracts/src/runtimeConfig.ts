// The runtime configuration record, the check the stand-in makes of what it hands out, and how the
// front end reads a record as it comes.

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
 * True when `value` is a complete record with absolute addresses: an http(s) API address, a ws(s)
 * socket address and a base path that is text when present. The stand-in checks what it hands out
 * with it; the front end reads records with `readRuntimeConfig`.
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

/**
 * `text` as an absolute address: the text itself when it is one, else the text resolved against
 * `origin`; null when neither works.
 */
function resolveAddress(text: unknown, origin: string): { url: URL; text: string } | null {
  if (typeof text !== "string") return null;
  try {
    return { url: new URL(text), text };
  } catch {
    // A relative address: taken on the page's own origin.
  }
  try {
    const url = new URL(text, origin);
    return { url, text: url.href };
  } catch {
    return null;
  }
}

const SOCKET_SCHEMES: Readonly<Record<string, string>> = { "http:": "ws:", "https:": "wss:" };

/**
 * A runtime configuration as it comes, each field on its own: the API address when it is, once
 * resolved against the page's `origin`, an http(s) address; the socket address when it is a ws(s)
 * address, or an http(s) one (as a relative "/ws" resolves to), then taken as ws(s); the base path
 * whenever it is text. A field that is missing or not usable (a "javascript:" address) is left out
 * and never takes the others with it. Null when `value` is no record at all.
 */
export function readRuntimeConfig(value: unknown, origin: string): Partial<RuntimeConfig> | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const config: Partial<RuntimeConfig> = {};
  const http = resolveAddress(record.coreHttpUrl, origin);
  if (http && (http.url.protocol === "http:" || http.url.protocol === "https:")) config.coreHttpUrl = http.text;
  const ws = resolveAddress(record.coreWsUrl, origin);
  if (ws && (ws.url.protocol === "ws:" || ws.url.protocol === "wss:")) config.coreWsUrl = ws.text;
  else if (ws && SOCKET_SCHEMES[ws.url.protocol]) {
    ws.url.protocol = SOCKET_SCHEMES[ws.url.protocol]!;
    config.coreWsUrl = ws.url.href;
  }
  if (typeof record.basePath === "string") config.basePath = record.basePath;
  return config;
}
