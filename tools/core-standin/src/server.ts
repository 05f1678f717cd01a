// The stand-in core: HTTP API, front-end files, runtime configuration and the two sockets,
// on 127.0.0.1 only.
import { createHash, timingSafeEqual } from "node:crypto";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { Duplex } from "node:stream";

import { isUsableRuntimeConfig } from "@pellora/contracts";
import { type WebSocket, WebSocketServer } from "ws";

import type { PortMode, StandinSeed } from "./config";
import { answerPreflight, applyCorsHeaders, OriginPolicy } from "./cors";
import { isLoopbackHost } from "./hostCheck";
import { imageFor } from "./mapImages";
import { PasskeyStore } from "./passkeyStore";
import { PinThrottle } from "./pinCheck";
import { handleApi } from "./router";
import { allRoutes } from "./routes";
import { handleFakeGoogle } from "./routes/googleCalendar";
import { demoFamily, emptyFamily } from "./seed";
import { demoSystem } from "./seed/system";
import { SessionStore } from "./sessions";
import type { ApiState } from "./state";
import { sendStatic } from "./staticFiles";
import { type SystemOptions, SystemStore } from "./system/store";
import { faultFor, handleTestControl, type TestControls } from "./testControl";
import { UiEventHub } from "./uiEvents";
import { handleVisionHook, VISION_HOOK_PREFIX, VisionHub } from "./vision";

export interface StandinOptions {
  port: number;
  portMode: PortMode;
  visionSecret: string | null;
  staticDir: string | null;
  extraOrigins?: readonly string[];
  log?: (line: string) => void;
  /** The clock of sessions, PIN waits and passkey ceremonies; for tests. */
  now?: () => number;
  /** Passkeys' relying party id; "localhost" when not given. */
  rpId?: string;
  /** Page origins passkey ceremonies may come from besides the stand-in's own. */
  passkeyOrigins?: readonly string[];
  sessionTtlMs?: number;
  /** The system pages' supervisor folders and step times; see `SystemOptions`. */
  system?: Partial<SystemOptions>;
  /** Answers the /__standin/ controls of browser tests. */
  testControl?: boolean;
  /** "empty" starts with no family (the first-run set-up); the demo family otherwise. */
  seed?: StandinSeed;
}

export interface RunningStandin {
  port: number;
  httpUrl: string;
  wsUrl: string;
  state: ApiState;
  /** Sends a JSON message to every open /ws client. */
  broadcast(message: unknown): void;
  /** The vision socket's side: recorded events, commands, face identities. */
  vision: VisionHub;
  close(): Promise<void>;
}

const HOST = "127.0.0.1";
const MAX_BODY = 1 << 20;
const UI_SOCKET_MAX_PAYLOAD = 64 * 1024;
const VISION_SOCKET_MAX_PAYLOAD = 1 << 20;

function sendJson(res: ServerResponse, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  res.writeHead(status, { "content-type": "application/json; charset=utf-8", "cache-control": "no-store" });
  res.end(text);
}

const errorBody = (code: string, message: string) => ({ error: { code, message, details: null } });

/** Thrown when a request body is larger than MAX_BODY. */
class BodyTooLarge extends Error {}

function readBody(req: IncomingMessage): Promise<string | null> {
  return new Promise((resolve, reject) => {
    if (Number(req.headers["content-length"] ?? 0) > MAX_BODY) {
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
async function readJsonBody(
  req: IncomingMessage,
  res: ServerResponse,
  invalid: unknown,
): Promise<{ body: unknown } | null> {
  let text: string | null;
  try {
    text = await readBody(req);
  } catch (error) {
    if (!(error instanceof BodyTooLarge)) throw error;
    // Answer first, then close: the rest of the body is not read.
    res.setHeader("connection", "close");
    sendJson(res, 413, errorBody("PAYLOAD_TOO_LARGE", "Die Anfrage ist zu groß (höchstens 1 MiB)."));
    res.once("finish", () => req.socket.destroySoon());
    req.resume();
    return null;
  }
  try {
    return { body: text === null ? undefined : JSON.parse(text) };
  } catch {
    sendJson(res, 400, invalid);
    return null;
  }
}

function digest(text: string): Buffer {
  return createHash("sha256").update(text).digest();
}

/** True when the upgrade carries "Authorization: Bearer <secret>"; never true without a secret. */
export function hasVisionBearer(header: string | undefined, secret: string | null): boolean {
  if (!secret || !header || header.slice(0, 7).toLowerCase() !== "bearer ") return false;
  return timingSafeEqual(digest(header.slice(7)), digest(secret));
}

function rejectUpgrade(socket: Duplex, status: number, reason: string): void {
  socket.end(`HTTP/1.1 ${status} ${reason}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  socket.destroy();
}

function listen(server: Server, port: number): Promise<void> {
  return new Promise((resolve, reject) => {
    const onError = (error: Error) => {
      server.off("listening", onListening);
      reject(error);
    };
    const onListening = () => {
      server.off("error", onError);
      resolve();
    };
    server.once("error", onError);
    server.once("listening", onListening);
    server.listen(port, HOST);
  });
}

/** Starts the stand-in and resolves once it accepts connections. */
export async function startStandin(options: StandinOptions): Promise<RunningStandin> {
  const log = options.log ?? ((line: string) => process.stdout.write(`${line}\n`));
  const now = options.now ?? Date.now;
  let port = 0;
  const data = options.seed === "empty" ? emptyFamily() : demoFamily();
  const state: ApiState = {
    data,
    sessions: new SessionStore(options.sessionTtlMs, now),
    passkeys: new PasskeyStore(now),
    passkeySettings: {
      rpId: options.rpId ?? "localhost",
      rpName: "Pellora",
      origins: () => [`http://localhost:${port}`, `http://127.0.0.1:${port}`, ...(options.passkeyOrigins ?? [])],
    },
    uiEvents: new UiEventHub(() => data.family.id, now),
    routeReports: [],
    visionStatus: () => vision.status(),
    visionEvents: () => vision.events,
    visionHub: () => vision,
    pinThrottle: new PinThrottle(now),
    system: new SystemStore(
      demoSystem(data),
      { runtimeDir: null, logDir: null, updateStepMs: 1500, backupMs: 1200, ...options.system },
      now,
    ),
    now,
    publicUrl: () => `http://${HOST}:${port}`,
  };
  const controls: TestControls = {
    faults: [],
    dropUiSockets: () => {
      for (const client of uiSockets.clients) client.terminate();
    },
    uiSocketCount: () => uiSockets.clients.size,
  };
  const origins = new OriginPolicy(options.extraOrigins ?? []);

  // The page's socket only ever receives small messages; the sidecar's carry face embeddings at
  // most. A larger or malformed frame ends that one connection, never the process.
  const uiSockets = new WebSocketServer({ noServer: true, maxPayload: UI_SOCKET_MAX_PAYLOAD });
  const visionSockets = new WebSocketServer({ noServer: true, maxPayload: VISION_SOCKET_MAX_PAYLOAD });
  for (const sockets of [uiSockets, visionSockets]) {
    sockets.on("connection", (ws: WebSocket) => {
      ws.on("error", (error) => {
        log(`socket closed after an error: ${error.message}`);
        ws.terminate();
      });
    });
  }
  const broadcast = (message: unknown) => {
    const text = JSON.stringify(message);
    for (const client of uiSockets.clients) if (client.readyState === client.OPEN) client.send(text);
  };
  state.uiEvents.connect((event) => {
    broadcast(event);
    state.system.noteBroadcast(event, uiSockets.clients.size);
  });
  state.system.uiClientCount = () => uiSockets.clients.size;
  const vision = new VisionHub({
    familyId: state.data.family.id,
    relay: (event) => state.uiEvents.forward(event),
    knownUser: (userId) => state.data.members.some((m) => m.user.id === userId),
    log,
  });

  // The page calls the core by the loopback name it was loaded from, so a page on "localhost"
  // (where passkeys work) stays on its own origin.
  const runtimeConfigFor = (id: string, host: string) => {
    const config = {
      coreHttpUrl: `http://${host}/api/v1`,
      coreWsUrl: `ws://${host}/ws`,
      basePath: `/f/${encodeURIComponent(id)}`,
    };
    if (!isUsableRuntimeConfig(config)) throw new Error("runtime configuration does not match its record");
    return config;
  };

  const handle = async (req: IncomingMessage, res: ServerResponse) => {
    if (!isLoopbackHost(req.headers.host)) {
      sendJson(res, 403, errorBody("HOST_NOT_ALLOWED", "Dieser Host-Name ist nicht erlaubt."));
      return;
    }
    const origin = req.headers.origin;
    if (!origins.accepts(origin)) {
      sendJson(res, 403, errorBody("ORIGIN_NOT_ALLOWED", "Diese Herkunft ist nicht erlaubt."));
      return;
    }
    if (req.method === "OPTIONS") {
      answerPreflight(req, res);
      return;
    }
    applyCorsHeaders(req, res);

    const url = new URL(req.url ?? "/", `http://${HOST}`);
    const path = url.pathname;

    const image = imageFor(req.method ?? "GET", path, url.searchParams);
    if (image) {
      res.writeHead(image.status, { "content-type": image.contentType, "cache-control": "max-age=300" });
      res.end(req.method === "HEAD" ? undefined : image.body);
      return;
    }
    if (req.method === "GET" && handleFakeGoogle(state, url, res)) return;

    if (path.startsWith("/api/v1/") || path === "/api/v1") {
      const read = await readJsonBody(
        req,
        res,
        errorBody("INVALID_JSON", "Der Inhalt der Anfrage ist kein gültiges JSON."),
      );
      if (!read) return;
      const { body } = read;
      const apiPath = path.slice("/api/v1".length);
      const fault = options.testControl ? faultFor(controls, apiPath) : null;
      if (fault && fault.delayMs > 0) await new Promise((r) => setTimeout(r, fault.delayMs));
      if (fault && fault.status !== null) {
        sendJson(res, fault.status, errorBody("INJECTED_FAULT", "Testfehler."));
        return;
      }
      const reply = await handleApi(
        state,
        {
          method: req.method ?? "GET",
          path: apiPath,
          query: url.searchParams,
          headers: req.headers,
          body,
        },
        allRoutes,
        log,
      );
      if (reply.file) {
        res.writeHead(reply.status, {
          "content-type": reply.file.contentType,
          "content-disposition": `attachment; filename="${reply.file.fileName}"`,
          "cache-control": "no-store",
        });
        res.end(reply.file.text);
      } else {
        sendJson(res, reply.status, reply.body);
      }
      return;
    }

    if (options.testControl && path.startsWith("/__standin/") && !path.startsWith(VISION_HOOK_PREFIX)) {
      const read = await readJsonBody(req, res, { error: "invalid JSON" });
      if (!read) return;
      const { body } = read;
      const reply = handleTestControl(state, controls, req, path, body);
      sendJson(res, reply.status, reply.body);
      return;
    }

    const configMatch = /^\/runtime-config\/([^/]+)$/.exec(path);
    if (configMatch && (req.method === "GET" || req.method === "HEAD")) {
      let id: string;
      try {
        id = decodeURIComponent(configMatch[1]!);
      } catch {
        sendJson(res, 400, errorBody("BAD_PATH", "Der Pfad ist ungültig."));
        return;
      }
      sendJson(res, 200, runtimeConfigFor(id, req.headers.host ?? `${HOST}:${port}`));
      return;
    }

    const pageMatch = /^\/f\/([^/]+)(\/.*)?$/.exec(path);
    if (pageMatch && options.staticDir && (req.method === "GET" || req.method === "HEAD")) {
      if (pageMatch[2] === undefined) {
        res.writeHead(301, { location: `/f/${pageMatch[1]}/${url.search}` });
        res.end();
        return;
      }
      let relative: string;
      try {
        relative = decodeURIComponent(pageMatch[2]);
      } catch {
        sendJson(res, 400, errorBody("BAD_PATH", "Der Pfad ist ungültig."));
        return;
      }
      const sent = sendStatic(options.staticDir, relative, res, req.method === "HEAD", req.headers["accept-encoding"]);
      if (sent === "not-found") sendJson(res, 404, errorBody("NOT_FOUND", "Diese Datei gibt es nicht."));
      else if (sent === "not-built") sendJson(res, 404, errorBody("NOT_FOUND", "Das Frontend ist nicht gebaut."));
      return;
    }

    if (path === "/" && options.staticDir && req.method === "GET") {
      res.writeHead(302, { location: "/f/demo/" });
      res.end();
      return;
    }

    if (path.startsWith(VISION_HOOK_PREFIX)) {
      const read = await readJsonBody(req, res, { error: "body is not JSON" });
      if (!read) return;
      const { body } = read;
      const authorized = hasVisionBearer(req.headers.authorization, options.visionSecret);
      const reply = handleVisionHook(vision, {
        method: req.method ?? "GET",
        path,
        authorized,
        body,
        query: url.searchParams,
      });
      if (reply) {
        sendJson(res, reply.status, reply.body);
        return;
      }
    }

    sendJson(res, 404, errorBody("NOT_FOUND", "Nicht gefunden."));
  };

  const server = createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      log(`request failed: ${String(error)}`);
      if (!res.headersSent) sendJson(res, 500, errorBody("INTERNAL", "Interner Fehler."));
      else res.destroy();
    });
  });

  server.on("upgrade", (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    socket.on("error", () => socket.destroy());
    const path = new URL(req.url ?? "/", `http://${HOST}`).pathname;
    if (!isLoopbackHost(req.headers.host) || !origins.accepts(req.headers.origin)) {
      rejectUpgrade(socket, 403, "Forbidden");
      return;
    }
    if (path === "/ws") {
      uiSockets.handleUpgrade(req, socket, head, (ws) => uiSockets.emit("connection", ws, req));
      return;
    }
    if (path === "/ws/vision") {
      if (!hasVisionBearer(req.headers.authorization, options.visionSecret)) {
        rejectUpgrade(socket, 401, "Unauthorized");
        return;
      }
      visionSockets.handleUpgrade(req, socket, head, (ws) => visionSockets.emit("connection", ws, req));
      return;
    }
    rejectUpgrade(socket, 404, "Not Found");
  });

  visionSockets.on("connection", (ws: WebSocket) => vision.attach(ws));

  try {
    await listen(server, options.portMode === "ephemeral" ? 0 : options.port);
  } catch (error) {
    const code = (error as NodeJS.ErrnoException).code;
    if (options.portMode !== "preferred_with_fallback" || code !== "EADDRINUSE") throw error;
    log(`port ${options.port} is in use; taking a free port`);
    await listen(server, 0);
  }
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("server has no TCP address");
  port = address.port;
  origins.addOwnPort(port);

  return {
    port,
    httpUrl: `http://${HOST}:${port}`,
    wsUrl: `ws://${HOST}:${port}`,
    state,
    broadcast,
    vision,
    close: () =>
      new Promise<void>((resolve) => {
        for (const client of uiSockets.clients) client.terminate();
        vision.close();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
