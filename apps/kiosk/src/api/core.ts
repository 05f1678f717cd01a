// The page's one core API client and the core's addresses. Start-up points them at the core
// once (`connectCore`); every page reaches the core through this module.
import { createCoreApiClient } from "./client";
import { ApiValidationError, CORE_UNREACHABLE, coreErrorText, PelloraApiError } from "./errors";

const DEFAULT_HOST = "127.0.0.1";
const DEFAULT_PORT = 4317;
export const DEFAULT_CORE_HTTP_URL = `http://${DEFAULT_HOST}:${DEFAULT_PORT}/api/v1`;
export const DEFAULT_CORE_WS_URL = `ws://${DEFAULT_HOST}:${DEFAULT_PORT}/ws`;

let coreHttpUrl = DEFAULT_CORE_HTTP_URL;
let coreWsUrl = DEFAULT_CORE_WS_URL;

/** The core's addresses. */
export interface CoreAddresses {
  coreHttpUrl: string;
  coreWsUrl: string;
}

/** Points the client and the live socket at the core at `addresses`. */
export function connectCore(addresses: CoreAddresses): void {
  coreHttpUrl = addresses.coreHttpUrl;
  coreWsUrl = addresses.coreWsUrl;
}

export const getCoreHttpUrl = (): string => coreHttpUrl;
export const getCoreWsUrl = (): string => coreWsUrl;

/** The one core API client; it reads the core's address at each call. */
export const coreApi = createCoreApiClient({ baseUrl: getCoreHttpUrl });

const PORT_HINT = " Port 4317 ist häufig von OpenTelemetry belegt; prüfe die .env-Portwerte.";

/** The reason for a core that did answer, but with no text a family could read. */
function answeredWithoutText(error: unknown): string | undefined {
  if (error instanceof PelloraApiError) return `Der Core antwortet mit dem Status ${error.status}.`;
  if (error instanceof ApiValidationError) return "Die Antwort des Core ist nicht lesbar.";
  return undefined;
}

/** The German line shown when the core's set-up status cannot be read at start. */
export function describeStartupError(error: unknown): string {
  const timedOut = (error instanceof Error ? error.message : error) === "STARTUP_TIMEOUT";
  // No answer at all, or none a family could read (the browser's English, a bare status code).
  const message = coreErrorText(error, answeredWithoutText(error) ?? CORE_UNREACHABLE);
  let first: string;
  if (timedOut) first = "Der Core antwortet nicht innerhalb von 10 Sekunden.";
  else if (message === CORE_UNREACHABLE) first = CORE_UNREACHABLE;
  // A message that already ends a sentence gets no second full stop.
  else first = `Grund: ${message}${/[.!?…]$/.test(message) ? "" : "."}`;
  const url = getCoreHttpUrl();
  return `${first} API: ${url}.${url.includes(":4317/") ? PORT_HINT : ""}`;
}
