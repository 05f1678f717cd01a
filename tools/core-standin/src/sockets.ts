// What the two sockets share: a socket server without a port of its own, whose connections end one
// by one on an error (a frame over its size limit, a malformed frame), never the process; and the
// answers to an upgrade that is refused or taken.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";

import { type WebSocket, WebSocketServer } from "ws";

/** A socket server taking upgrades handed to it; a frame over `maxPayload` ends its connection. */
export function socketServer(maxPayload: number, log: (line: string) => void): WebSocketServer {
  const sockets = new WebSocketServer({ noServer: true, maxPayload });
  sockets.on("connection", (ws: WebSocket) => {
    ws.on("error", (error) => {
      log(`socket closed after an error: ${error.message}`);
      ws.terminate();
    });
  });
  return sockets;
}

/** Completes an upgrade on `sockets`, which then reports the connection. */
export function acceptUpgrade(sockets: WebSocketServer, req: IncomingMessage, socket: Duplex, head: Buffer): void {
  sockets.handleUpgrade(req, socket, head, (ws) => sockets.emit("connection", ws, req));
}

export function rejectUpgrade(socket: Duplex, status: number, reason: string): void {
  socket.end(`HTTP/1.1 ${status} ${reason}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  socket.destroy();
}
