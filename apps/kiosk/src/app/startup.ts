// Finds the runtime configuration once, before the first render.
import { readRuntimeConfig, type RuntimeConfig } from "@pellora/contracts";

import { getCoreHttpUrl, getCoreWsUrl } from "../api/core";
import { invokeShell, isInsideShell } from "../lib/shellBridge";
import { applyRuntimeConfig } from "./runtimeConfig";

/** The id of a browser page path "/f/<id>" or "/f/<id>/...", percent-decoded; null otherwise. */
export function pageIdFromPath(pathname: string): string | null {
  const match = /^\/f\/([^/]+)(?:\/|$)/.exec(pathname);
  if (!match) return null;
  try {
    return decodeURIComponent(match[1]!);
  } catch {
    return null;
  }
}

export interface StartupEnv {
  window: Window;
  fetchImpl: (input: string, init?: RequestInit) => Promise<Response>;
}

/** The configuration from the shell or the serving page's server; null when none applies. */
export async function loadRuntimeConfig(env: StartupEnv): Promise<unknown> {
  if (isInsideShell(env.window)) {
    try {
      return await invokeShell("get_runtime_config", {}, env.window);
    } catch {
      return null;
    }
  }
  const id = pageIdFromPath(env.window.location.pathname);
  if (id === null) return null;
  try {
    const response = await env.fetchImpl(`/runtime-config/${encodeURIComponent(id)}`, {
      headers: { accept: "application/json" },
    });
    if (!response.ok) return null;
    return (await response.json()) as unknown;
  } catch {
    return null;
  }
}

/**
 * Looks the configuration up and applies it; returns what was applied, or null. The record is taken
 * as it comes: relative addresses on the page's origin, an address that cannot be used (not
 * http(s) or ws(s)) keeps its default, and the base path is never dropped for another field.
 */
export async function initRuntimeConfig(env: StartupEnv): Promise<RuntimeConfig | null> {
  const read = readRuntimeConfig(await loadRuntimeConfig(env), env.window.location.origin);
  if (!read) return null;
  const config: RuntimeConfig = {
    coreHttpUrl: read.coreHttpUrl ?? getCoreHttpUrl(),
    coreWsUrl: read.coreWsUrl ?? getCoreWsUrl(),
    ...(read.basePath !== undefined ? { basePath: read.basePath } : {}),
  };
  applyRuntimeConfig(config);
  return config;
}
