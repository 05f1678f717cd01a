// The page's runtime configuration under "/runtime-config/<id>": where it finds the core's API and
// event socket, and the base path it is served under.
import type { IncomingMessage, ServerResponse } from "node:http";

import { isUsableRuntimeConfig } from "@pellora/contracts";

import { errorBody, sendJson } from "./httpJson";

/**
 * The configuration of page `id`. The page calls the core by the loopback name it was loaded from,
 * so a page on "localhost" (where passkeys work) stays on its own origin.
 */
export function runtimeConfigFor(id: string, host: string) {
  const config = {
    coreHttpUrl: `http://${host}/api/v1`,
    coreWsUrl: `ws://${host}/ws`,
    basePath: `/f/${encodeURIComponent(id)}`,
  };
  if (!isUsableRuntimeConfig(config)) throw new Error("runtime configuration does not match its record");
  return config;
}

/** Answers a GET or HEAD of "/runtime-config/<id>"; true when it did. `ownHost` stands in for a missing Host. */
export function answerRuntimeConfig(req: IncomingMessage, res: ServerResponse, path: string, ownHost: string): boolean {
  const configMatch = /^\/runtime-config\/([^/]+)$/.exec(path);
  if (!configMatch || (req.method !== "GET" && req.method !== "HEAD")) return false;
  let id: string;
  try {
    id = decodeURIComponent(configMatch[1]!);
  } catch {
    sendJson(res, 400, errorBody("BAD_PATH", "Der Pfad ist ungültig."));
    return true;
  }
  sendJson(res, 200, runtimeConfigFor(id, req.headers.host ?? ownHost));
  return true;
}
