// The HTTP side of the vision sidecar: its socket (/ws/vision), open only to the bearer of the
// vision secret, and the test and demo hooks under /__standin/vision/, which need the same secret.
import { createHash, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Duplex } from "node:stream";

import type { WebSocket, WebSocketServer } from "ws";

import { readJsonBody, sendJson } from "./httpJson";
import { acceptUpgrade, rejectUpgrade, socketServer } from "./sockets";
import { handleVisionHook, type VisionHub } from "./vision";

/** The sidecar's messages carry face embeddings at most. */
const VISION_SOCKET_MAX_PAYLOAD = 1 << 20;

function digest(text: string): Buffer {
  return createHash("sha256").update(text).digest();
}

/** True when the upgrade carries "Authorization: Bearer <secret>"; never true without a secret. */
export function hasVisionBearer(header: string | undefined, secret: string | null): boolean {
  if (!secret || !header || header.slice(0, 7).toLowerCase() !== "bearer ") return false;
  return timingSafeEqual(digest(header.slice(7)), digest(secret));
}

/** The sidecar connections on /ws/vision, each handed to the vision hub. */
export class VisionSockets {
  private readonly sockets: WebSocketServer;

  constructor(
    hub: VisionHub,
    private readonly secret: string | null,
    log: (line: string) => void,
  ) {
    this.sockets = socketServer(VISION_SOCKET_MAX_PAYLOAD, log);
    this.sockets.on("connection", (ws: WebSocket) => hub.attach(ws));
  }

  /** Takes an upgrade to /ws/vision whose host and origin have been checked: 401 without the secret. */
  accept(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    if (!hasVisionBearer(req.headers.authorization, this.secret)) {
      rejectUpgrade(socket, 401, "Unauthorized");
      return;
    }
    acceptUpgrade(this.sockets, req, socket, head);
  }
}

/** Answers a request under /__standin/vision/; false for a path the hooks do not know. */
export async function answerVisionHook(
  hub: VisionHub,
  secret: string | null,
  req: IncomingMessage,
  res: ServerResponse,
  url: URL,
): Promise<boolean> {
  const read = await readJsonBody(req, res, { error: "body is not JSON" });
  if (!read) return true;
  const reply = handleVisionHook(hub, {
    method: req.method ?? "GET",
    path: url.pathname,
    authorized: hasVisionBearer(req.headers.authorization, secret),
    body: read.body,
    query: url.searchParams,
  });
  if (!reply) return false;
  sendJson(res, reply.status, reply.body);
  return true;
}
