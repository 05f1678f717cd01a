// JSON in and out of the stand-in's HTTP answers: the error envelope, JSON answers, and request
// bodies read with a size limit.
import type { IncomingMessage, ServerResponse } from "node:http";

/** The only address the stand-in listens on. */
export const HOST = "127.0.0.1";
/** The largest request body read; a larger one is answered with 413. */
export const MAX_BODY = 1 << 20;

export function sendJson(res: ServerResponse, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  res.writeHead(status, { "content-type": "application/json; charset=utf-8", "cache-control": "no-store" });
  res.end(text);
}

export const errorBody = (code: string, message: string) => ({ error: { code, message, details: null } });

/** Thrown when a request body is larger than MAX_BODY. */
class BodyTooLarge extends Error {}

/** True when the request announces a body larger than MAX_BODY. */
export const announcesTooLarge = (req: IncomingMessage): boolean =>
  Number(req.headers["content-length"] ?? 0) > MAX_BODY;

/** How long the rest of a refused body may take to arrive; a longer one has its connection cut. */
export const DRAIN_MS = 5_000;

/**
 * Answers 413 for a body over MAX_BODY. A client still waiting for "100 Continue" (`bodyUnsent`)
 * has sent no body: the connection closes after the answer. Any other client may still be sending:
 * the rest of its body is read and dropped, since closing while it sends would reset the connection
 * before the client read the answer. A body that does not end within DRAIN_MS has its connection cut.
 */
export function refuseTooLarge(req: IncomingMessage, res: ServerResponse, bodyUnsent = false): void {
  if (bodyUnsent) {
    res.setHeader("connection", "close");
  } else {
    const timer = setTimeout(() => req.socket.destroy(), DRAIN_MS);
    timer.unref();
    req.once("end", () => clearTimeout(timer));
    req.once("close", () => clearTimeout(timer));
  }
  sendJson(res, 413, errorBody("PAYLOAD_TOO_LARGE", "Die Anfrage ist zu groß (höchstens 1 MiB)."));
  if (!bodyUnsent) req.resume();
}

function readBody(req: IncomingMessage): Promise<string | null> {
  return new Promise((resolve, reject) => {
    if (announcesTooLarge(req)) {
      reject(new BodyTooLarge());
      return;
    }
    const chunks: Buffer[] = [];
    let size = 0;
    const onData = (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        req.off("data", onData);
        reject(new BodyTooLarge());
        return;
      }
      chunks.push(chunk);
    };
    req.on("data", onData);
    req.on("end", () => resolve(size === 0 ? null : Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

/**
 * The request's JSON body (undefined when empty), or null after answering 413 for a body over
 * MAX_BODY or 400 with `invalid` for one that is not JSON.
 */
export async function readJsonBody(
  req: IncomingMessage,
  res: ServerResponse,
  invalid: unknown,
): Promise<{ body: unknown } | null> {
  let text: string | null;
  try {
    text = await readBody(req);
  } catch (error) {
    if (!(error instanceof BodyTooLarge)) throw error;
    refuseTooLarge(req, res);
    return null;
  }
  try {
    return { body: text === null ? undefined : JSON.parse(text) };
  } catch {
    sendJson(res, 400, invalid);
    return null;
  }
}
