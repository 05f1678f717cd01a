// The HTTP side of /api/v1: reads the body, applies a fault a test set, hands the request to the
// routes and writes their answer (JSON, or a file to download).
import type { IncomingMessage, ServerResponse } from "node:http";

import { errorBody, readJsonBody, sendJson } from "./httpJson";
import { type ApiReply, handleApi } from "./router";
import { allRoutes } from "./routes";
import type { ApiState } from "./state";
import { answerFault, type TestControls } from "./testControl";

const API_PREFIX = "/api/v1";

/** True for a path of the API. */
export function isApiPath(path: string): boolean {
  return path.startsWith(`${API_PREFIX}/`) || path === API_PREFIX;
}

export interface ApiContext {
  state: ApiState;
  /** The test controls when they are enabled; their faults apply to the API. */
  controls: TestControls | null;
  log: (line: string) => void;
}

/** Answers one request below /api/v1. */
export async function answerApi(ctx: ApiContext, req: IncomingMessage, res: ServerResponse, url: URL): Promise<void> {
  const read = await readJsonBody(
    req,
    res,
    errorBody("INVALID_JSON", "Der Inhalt der Anfrage ist kein gültiges JSON."),
  );
  if (!read) return;
  const apiPath = url.pathname.slice(API_PREFIX.length);
  if (ctx.controls && (await answerFault(ctx.controls, apiPath, res))) return;
  const request = {
    method: req.method ?? "GET",
    path: apiPath,
    query: url.searchParams,
    headers: req.headers,
    body: read.body,
  };
  writeReply(res, await handleApi(ctx.state, request, allRoutes, ctx.log));
}

function writeReply(res: ServerResponse, reply: ApiReply): void {
  if (!reply.file) {
    sendJson(res, reply.status, reply.body);
    return;
  }
  res.writeHead(reply.status, {
    "content-type": reply.file.contentType,
    "content-disposition": `attachment; filename="${reply.file.fileName}"`,
    "cache-control": "no-store",
  });
  res.end(reply.file.text);
}
