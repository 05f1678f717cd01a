// Which page origins may call the stand-in, and the CORS headers they get.
import type { IncomingMessage, ServerResponse } from "node:http";

import { errorBody, sendJson } from "./httpJson";

/** The kiosk window's page origin. */
export const KIOSK_ORIGIN = "pellora://localhost";

export class OriginPolicy {
  private readonly allowed: Set<string>;

  constructor(extra: readonly string[]) {
    this.allowed = new Set([KIOSK_ORIGIN, ...extra]);
  }

  /** Also allows the stand-in's own origins once its port is known. */
  addOwnPort(port: number): void {
    this.allowed.add(`http://127.0.0.1:${port}`);
    this.allowed.add(`http://localhost:${port}`);
  }

  /** A request without `Origin` (no page behind it) or from an allowed origin. */
  accepts(origin: string | undefined): boolean {
    return origin === undefined || this.allowed.has(origin);
  }
}

const ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
const ALLOWED_HEADERS = "content-type, x-session-token, accept";

/** Adds the CORS answer headers for an allowed cross-origin request. */
export function applyCorsHeaders(req: IncomingMessage, res: ServerResponse): void {
  const origin = req.headers.origin;
  if (origin === undefined) return;
  res.setHeader("access-control-allow-origin", origin);
  res.setHeader("vary", "Origin");
}

/** Answers a preflight from an allowed origin. */
export function answerPreflight(req: IncomingMessage, res: ServerResponse): void {
  applyCorsHeaders(req, res);
  res.setHeader("access-control-allow-methods", ALLOWED_METHODS);
  res.setHeader("access-control-allow-headers", ALLOWED_HEADERS);
  res.setHeader("access-control-max-age", "600");
  res.writeHead(204);
  res.end();
}

/**
 * Answers a request from an origin that is not allowed (403) or a preflight; true when it did.
 * Any other request gets its CORS headers and goes on.
 */
export function answerCors(req: IncomingMessage, res: ServerResponse, origins: OriginPolicy): boolean {
  if (!origins.accepts(req.headers.origin)) {
    sendJson(res, 403, errorBody("ORIGIN_NOT_ALLOWED", "Diese Herkunft ist nicht erlaubt."));
    return true;
  }
  if (req.method === "OPTIONS") {
    answerPreflight(req, res);
    return true;
  }
  applyCorsHeaders(req, res);
  return false;
}
