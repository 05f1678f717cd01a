// Where the core listens: the page-wide runtime configuration and the one core API client.
import type { RuntimeConfig } from "@pellora/contracts";

import { CoreApiClient } from "../api/client";
import { CORE_UNREACHABLE, isNetworkFailure } from "../api/errors";

export { isUsableRuntimeConfig, type RuntimeConfig } from "@pellora/contracts";

const DEFAULT_HOST = "127.0.0.1";
const DEFAULT_PORT = 4317;
export const DEFAULT_CORE_HTTP_URL = `http://${DEFAULT_HOST}:${DEFAULT_PORT}/api/v1`;
export const DEFAULT_CORE_WS_URL = `ws://${DEFAULT_HOST}:${DEFAULT_PORT}/ws`;

/** The one core API client. Read it at the moment of each call (ES modules bind it live). */
export let coreApi = new CoreApiClient({ baseUrl: DEFAULT_CORE_HTTP_URL });

let coreHttpUrl = DEFAULT_CORE_HTTP_URL;
let coreWsUrl = DEFAULT_CORE_WS_URL;
let basePath = "";

/** Empty for nothing, blanks or "/"; else "/" + the trimmed text without leading or trailing slashes. */
export function normalizeBasePath(value: string | null | undefined): string {
  if (!value) return "";
  const trimmed = value.trim();
  if (trimmed === "" || trimmed === "/") return "";
  return `/${trimmed.replace(/^\/+/, "").replace(/\/+$/, "")}`;
}

/** Switches the page to `config`: a new client, the live addresses and the router's base path. */
export function applyRuntimeConfig(config: RuntimeConfig): void {
  coreApi = new CoreApiClient({ baseUrl: config.coreHttpUrl });
  coreHttpUrl = config.coreHttpUrl;
  coreWsUrl = config.coreWsUrl;
  basePath = normalizeBasePath(config.basePath);
}

export const getCoreHttpUrl = (): string => coreHttpUrl;
export const getCoreWsUrl = (): string => coreWsUrl;
export const getBasePath = (): string => basePath;

/** Puts the compiled-in defaults back; for tests. */
export function resetRuntimeConfig(): void {
  applyRuntimeConfig({ coreHttpUrl: DEFAULT_CORE_HTTP_URL, coreWsUrl: DEFAULT_CORE_WS_URL });
}

const PORT_HINT = " Port 4317 ist häufig von OpenTelemetry belegt; prüfe die .env-Portwerte.";

/** The German line shown when the core's set-up status cannot be read at start. */
export function describeStartupError(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  let first: string;
  if (message === "STARTUP_TIMEOUT") first = "Der Core antwortet nicht innerhalb von 10 Sekunden.";
  // No answer at all: the browser's own English ("Failed to fetch") says nothing to a family.
  else if (!message || isNetworkFailure(error)) first = CORE_UNREACHABLE;
  // A message that already ends a sentence gets no second full stop.
  else first = `Grund: ${message}${/[.!?…]$/.test(message) ? "" : "."}`;
  const url = getCoreHttpUrl();
  return `${first} API: ${url}.${url.includes(":4317/") ? PORT_HINT : ""}`;
}
