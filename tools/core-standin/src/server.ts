// The stand-in core: HTTP API, front-end files, runtime configuration and the two sockets,
// on 127.0.0.1 only. The parts live in their own modules; this one puts them together.
import { createServer, type Server } from "node:http";

import type { PortMode } from "./config";
import { OriginPolicy } from "./cors";
import { requestListener, upgradeListener } from "./dispatch";
import { announcesTooLarge, HOST, refuseTooLarge } from "./httpJson";
import { createApiState, type StateOptions } from "./standinState";
import type { ApiState } from "./state";
import type { TestControls } from "./testControl";
import { UiSockets } from "./uiSocket";
import { VisionHub } from "./vision";
import { VisionSockets } from "./visionSocket";

export interface StandinOptions extends StateOptions {
  port: number;
  portMode: PortMode;
  visionSecret: string | null;
  staticDir: string | null;
  extraOrigins?: readonly string[];
  log?: (line: string) => void;
  /** The clock of sessions, PIN waits and passkey ceremonies; for tests. */
  now?: () => number;
  /** Answers the /__standin/ controls of browser tests. */
  testControl?: boolean;
}

export interface RunningStandin {
  port: number;
  httpUrl: string;
  wsUrl: string;
  state: ApiState;
  /** Sends a JSON message to every open /ws client. */
  broadcast(message: unknown): void;
  /** How many /ws clients are open and what they have left unread. */
  uiSockets: Pick<UiSockets, "count" | "unsent">;
  /** The vision socket's side: recorded events, commands, face identities. */
  vision: VisionHub;
  close(): Promise<void>;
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

/** Listens on the port the options name (or a free one) and answers the port taken. */
async function listenAsConfigured(server: Server, options: StandinOptions, log: (line: string) => void) {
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
  return address.port;
}

/** Starts the stand-in and resolves once it accepts connections. */
export async function startStandin(options: StandinOptions): Promise<RunningStandin> {
  const log = options.log ?? ((line: string) => process.stdout.write(`${line}\n`));
  let port = 0;
  const state = createApiState(options, options.now ?? Date.now, { port: () => port, vision: () => vision });
  const ui = new UiSockets(log);
  state.uiEvents.connect((event) => {
    ui.broadcast(event);
    state.system.noteBroadcast(event, ui.count());
  });
  state.system.uiClientCount = () => ui.count();
  const vision = new VisionHub({
    familyId: state.data.family.id,
    relay: (event) => state.uiEvents.forward(event),
    knownUser: (userId) => state.data.members.some((m) => m.user.id === userId),
    log,
  });
  const controls: TestControls = { faults: [], dropUiSockets: () => ui.dropAll(), uiSocketCount: () => ui.count() };
  const origins = new OriginPolicy(options.extraOrigins ?? []);
  const listener = requestListener({
    state,
    controls: options.testControl ? controls : null,
    log,
    origins,
    staticDir: options.staticDir,
    visionSecret: options.visionSecret,
    vision,
    ownHost: () => `${HOST}:${port}`,
  });
  const server = createServer(listener);
  // A client that asks before sending its body learns of a body too large before sending it.
  server.on("checkContinue", (req, res) => {
    if (announcesTooLarge(req)) return refuseTooLarge(req, res, true);
    res.writeContinue();
    listener(req, res);
  });
  server.on("upgrade", upgradeListener(origins, ui, new VisionSockets(vision, options.visionSecret, log)));
  port = await listenAsConfigured(server, options, log);
  origins.addOwnPort(port);

  return {
    port,
    httpUrl: `http://${HOST}:${port}`,
    wsUrl: `ws://${HOST}:${port}`,
    state,
    broadcast: (message) => ui.broadcast(message),
    uiSockets: ui,
    vision,
    close: () =>
      new Promise<void>((resolve) => {
        ui.dropAll();
        vision.close();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
