// The page-wide runtime configuration: where the core listens and the router's base path.
import type { RuntimeConfig } from "@pellora/contracts";

import { connectCore, DEFAULT_CORE_HTTP_URL, DEFAULT_CORE_WS_URL } from "../api/core";

export type { RuntimeConfig } from "@pellora/contracts";

let basePath = "";

/** Empty for nothing, blanks or "/"; else "/" + the trimmed text without leading or trailing slashes. */
export function normalizeBasePath(value: string | null | undefined): string {
  if (!value) return "";
  const trimmed = value.trim();
  if (trimmed === "" || trimmed === "/") return "";
  return `/${trimmed.replace(/^\/+/, "").replace(/\/+$/, "")}`;
}

/** Switches the page to `config`: the core's addresses and the router's base path. */
export function applyRuntimeConfig(config: RuntimeConfig): void {
  connectCore(config);
  basePath = normalizeBasePath(config.basePath);
}

export const getBasePath = (): string => basePath;

/** Puts the compiled-in defaults back; for tests. */
export function resetRuntimeConfig(): void {
  applyRuntimeConfig({ coreHttpUrl: DEFAULT_CORE_HTTP_URL, coreWsUrl: DEFAULT_CORE_WS_URL });
}
