// The page's event socket (/ws): the stand-in only sends on it, so its messages are small.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";

import type { WebSocketServer } from "ws";

import { acceptUpgrade, socketServer } from "./sockets";

const UI_SOCKET_MAX_PAYLOAD = 64 * 1024;
/**
 * The most a page may leave unread before its connection is cut. A page that does not read would
 * otherwise have every later event kept for it; the page reconnects and fetches afresh.
 */
export const UI_SOCKET_MAX_BACKLOG = 4 * 1024 * 1024;

/** The open /ws connections of the pages. */
export class UiSockets {
  private readonly sockets: WebSocketServer;

  constructor(private readonly log: (line: string) => void) {
    this.sockets = socketServer(UI_SOCKET_MAX_PAYLOAD, log);
  }

  /** Takes an upgrade to /ws whose host and origin have been checked. */
  accept(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    acceptUpgrade(this.sockets, req, socket, head);
  }

  count(): number {
    return this.sockets.clients.size;
  }

  /** Sends a JSON message to every open client; a client too far behind is cut off instead. */
  broadcast(message: unknown): void {
    const text = JSON.stringify(message);
    for (const client of this.sockets.clients) {
      if (client.readyState !== client.OPEN) continue;
      if (client.bufferedAmount > UI_SOCKET_MAX_BACKLOG) {
        this.log(`page socket cut off: ${client.bufferedAmount} bytes unread`);
        client.terminate();
        continue;
      }
      client.send(text);
    }
  }

  /** Ends every connection at once. */
  dropAll(): void {
    for (const client of this.sockets.clients) client.terminate();
  }
}
