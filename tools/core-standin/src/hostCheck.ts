// Only requests addressed to a loopback name are answered: a page elsewhere whose own host name
// resolves to 127.0.0.1 (DNS rebinding) sends its own name in Host and is refused.
import type { IncomingMessage, ServerResponse } from "node:http";

import { errorBody, sendJson } from "./httpJson";

const LOOPBACK_NAMES = new Set(["127.0.0.1", "localhost", "[::1]"]);

/** True for "127.0.0.1", "localhost" or "[::1]", each with an optional port; false without a Host. */
export function isLoopbackHost(host: string | undefined): boolean {
  if (host === undefined) return false;
  const match = /^(\[[^\]]*\]|[^:]*)(?::(\d{1,5}))?$/.exec(host.trim().toLowerCase());
  if (!match) return false;
  return LOOPBACK_NAMES.has(match[1]!.replace(/\.$/, ""));
}

/** Answers 403 to a request not addressed to a loopback name; true when it did. */
export function refuseForeignHost(req: IncomingMessage, res: ServerResponse): boolean {
  if (isLoopbackHost(req.headers.host)) return false;
  sendJson(res, 403, errorBody("HOST_NOT_ALLOWED", "Dieser Host-Name ist nicht erlaubt."));
  return true;
}
