// The page's event socket (/ws): the stand-in only sends on it, so its messages are small.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";

import type { WebSocket, WebSocketServer } from "ws";

import { acceptUpgrade, socketServer } from "./sockets";

const UI_SOCKET_MAX_PAYLOAD = 64 * 1024;
/**
 * The most a page may leave unread before its connection is cut. A page that does not read would
 * otherwise have every later event kept for it; the page reconnects and fetches afresh.
 */
export const UI_SOCKET_MAX_BACKLOG = 4 * 1024 * 1024;
/**
 * Open page sockets at once. A kiosk page holds one for its lifetime; a few tabs and test browsers
 * stay far below this.
 */
export const MAX_UI_SOCKETS = 64;
/** The most left unread on all page sockets together, so that many stalled sockets stay bounded too. */
export const UI_SOCKETS_MAX_UNSENT_TOTAL = 16 * 1024 * 1024;
/** What a frame adds to its message: the longest header of an unmasked frame. */
const FRAME_HEADER_MAX = 10;

/** The open /ws connections of the pages. */
export class UiSockets {
  private readonly sockets: WebSocketServer;

  constructor(private readonly log: (line: string) => void) {
    this.sockets = socketServer(UI_SOCKET_MAX_PAYLOAD, log);
    this.sockets.on("connection", (ws: WebSocket) => this.makeRoomBeside(ws));
  }

  /** Takes an upgrade to /ws whose host and origin have been checked. */
  accept(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    acceptUpgrade(this.sockets, req, socket, head);
  }

  /** The open connections, oldest first (the server's set keeps the order of connecting). */
  private open(): WebSocket[] {
    return [...this.sockets.clients].filter((client) => client.readyState === client.OPEN);
  }

  count(): number {
    return this.open().length;
  }

  /** What is left unread on all open connections together, in bytes. */
  unsent(): number {
    return this.open().reduce((sum, client) => sum + client.bufferedAmount, 0);
  }

  private cut(client: WebSocket, why: string): void {
    this.log(`page socket cut off (${why}): ${client.bufferedAmount} bytes unread`);
    client.terminate();
  }

  /**
   * The connection to give up first: the one with the most left unread (a page that reads keeps
   * next to nothing there), among equals the most recently connected. A page keeps its one socket
   * for its lifetime, so a flood of new connections sheds its own before the page's.
   */
  private static firstToGo(clients: readonly WebSocket[]): WebSocket | undefined {
    let chosen: WebSocket | undefined;
    for (const client of clients) {
      if (!chosen || client.bufferedAmount >= chosen.bufferedAmount) chosen = client;
    }
    return chosen;
  }

  /** A newcomer is always taken, so that a page can connect; at the bound another one goes. */
  private makeRoomBeside(newcomer: WebSocket): void {
    const others = this.open().filter((client) => client !== newcomer);
    while (others.length >= MAX_UI_SOCKETS) {
      const chosen = UiSockets.firstToGo(others)!;
      others.splice(others.indexOf(chosen), 1);
      this.cut(chosen, `more than ${MAX_UI_SOCKETS} page sockets`);
    }
  }

  /**
   * Sends a JSON message to every open client. A client too far behind is cut off instead, and while
   * the message would take all clients together over their bound, the one furthest behind is cut.
   * The message is encoded once; every connection sends the same bytes.
   */
  broadcast(message: unknown): void {
    const bytes = Buffer.from(JSON.stringify(message));
    const clients: WebSocket[] = [];
    for (const client of this.open()) {
      if (client.bufferedAmount > UI_SOCKET_MAX_BACKLOG) this.cut(client, "too far behind");
      else clients.push(client);
    }
    const frame = bytes.length + FRAME_HEADER_MAX;
    let total = clients.reduce((sum, client) => sum + client.bufferedAmount, 0);
    while (clients.length > 0 && total + frame * clients.length > UI_SOCKETS_MAX_UNSENT_TOTAL) {
      const chosen = UiSockets.firstToGo(clients)!;
      // Nobody is behind: the message alone is too large for the bound, and still goes out.
      if (chosen.bufferedAmount === 0) break;
      clients.splice(clients.indexOf(chosen), 1);
      total -= chosen.bufferedAmount;
      this.cut(chosen, "all page sockets together too far behind");
    }
    for (const client of clients) client.send(bytes, { binary: false });
  }

  /** Ends every connection at once. */
  dropAll(): void {
    for (const client of this.sockets.clients) client.terminate();
  }
}
