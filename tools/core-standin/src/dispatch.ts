// Which part of the stand-in answers a request: the host and origin checks come first, then the
// drawn pictures, the fake Google pages, the API, the test controls, the runtime configuration,
// the front end's files and the vision hooks; anything else is not found. Socket upgrades go to
// /ws or /ws/vision after the same checks.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Duplex } from "node:stream";

import { answerApi, type ApiContext, isApiPath } from "./apiHttp";
import { answerCors, type OriginPolicy } from "./cors";
import { isLoopbackHost, refuseForeignHost } from "./hostCheck";
import { errorBody, HOST, sendJson } from "./httpJson";
import { imageFor } from "./mapImages";
import { handleFakeGoogle } from "./routes/googleCalendar";
import { answerRuntimeConfig } from "./runtimeConfig";
import { rejectUpgrade } from "./sockets";
import { answerPage } from "./staticFiles";
import { answerTestControl, isTestControlPath } from "./testControl";
import type { UiSockets } from "./uiSocket";
import { VISION_HOOK_PREFIX, type VisionHub } from "./vision";
import { answerVisionHook, type VisionSockets } from "./visionSocket";

export interface DispatchContext extends ApiContext {
  origins: OriginPolicy;
  /** The built front end; none: no pages are served. */
  staticDir: string | null;
  visionSecret: string | null;
  vision: VisionHub;
  /** "127.0.0.1:<port>", for a request without Host. */
  ownHost(): string;
}

/** Answers a drawn picture (map tile, radar image, club logo); true when it did. */
function answerImage(req: IncomingMessage, res: ServerResponse, url: URL): boolean {
  const image = imageFor(req.method ?? "GET", url.pathname, url.searchParams);
  if (!image) return false;
  res.writeHead(image.status, { "content-type": image.contentType, "cache-control": "max-age=300" });
  res.end(req.method === "HEAD" ? undefined : image.body);
  return true;
}

async function dispatch(ctx: DispatchContext, req: IncomingMessage, res: ServerResponse): Promise<void> {
  if (refuseForeignHost(req, res) || answerCors(req, res, ctx.origins)) return;
  const url = new URL(req.url ?? "/", `http://${HOST}`);
  const path = url.pathname;
  if (answerImage(req, res, url)) return;
  if (req.method === "GET" && handleFakeGoogle(ctx.state, url, res)) return;
  if (isApiPath(path)) return answerApi(ctx, req, res, url);
  if (ctx.controls && isTestControlPath(path)) return answerTestControl(ctx.state, ctx.controls, req, res, path);
  if (answerRuntimeConfig(req, res, path, ctx.ownHost())) return;
  if (ctx.staticDir && answerPage(ctx.staticDir, req, res, url)) return;
  if (path.startsWith(VISION_HOOK_PREFIX) && (await answerVisionHook(ctx.vision, ctx.visionSecret, req, res, url)))
    return;
  sendJson(res, 404, errorBody("NOT_FOUND", "Nicht gefunden."));
}

/** The server's request listener: a request that fails is answered 500, or cut when already answering. */
export function requestListener(ctx: DispatchContext) {
  return (req: IncomingMessage, res: ServerResponse): void => {
    dispatch(ctx, req, res).catch((error: unknown) => {
      ctx.log(`request failed: ${String(error)}`);
      if (!res.headersSent) sendJson(res, 500, errorBody("INTERNAL", "Interner Fehler."));
      else res.destroy();
    });
  };
}

/** The server's upgrade listener: /ws for the pages, /ws/vision for the sidecar, from loopback only. */
export function upgradeListener(origins: OriginPolicy, ui: UiSockets, vision: VisionSockets) {
  return (req: IncomingMessage, socket: Duplex, head: Buffer): void => {
    socket.on("error", () => socket.destroy());
    const path = new URL(req.url ?? "/", `http://${HOST}`).pathname;
    if (!isLoopbackHost(req.headers.host) || !origins.accepts(req.headers.origin))
      rejectUpgrade(socket, 403, "Forbidden");
    else if (path === "/ws") ui.accept(req, socket, head);
    else if (path === "/ws/vision") vision.accept(req, socket, head);
    else rejectUpgrade(socket, 404, "Not Found");
  };
}
