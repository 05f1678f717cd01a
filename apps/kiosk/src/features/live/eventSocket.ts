// The client of the core's UI event socket: keeps one connection open, reconnecting with a growing
// wait, and hands every well-formed event to its handler.
import { UiEvent } from "@pellora/contracts";

import type { EventSocketStatus } from "../auth";
export type { EventSocketStatus };

/** What the client needs of the platform; tests pass fakes. */
export interface SocketPlatform {
  createSocket(url: string): WebSocket;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserPlatform: SocketPlatform = {
  createSocket: (url) => new WebSocket(url),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** Wait before reconnect attempt n (from 0): 500, 1000, 2000, 4000, then 5000 ms. */
export const reconnectDelay = (attempt: number): number => Math.min(5000, 500 * 2 ** attempt);

/** The event of one text frame, or null for a frame that is not JSON or not a `UiEvent`. */
export function parseUiEvent(data: unknown): UiEvent | null {
  if (typeof data !== "string") return null;
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  const result = UiEvent.safeParse(value);
  return result.success ? result.data : null;
}

/**
 * Opens the socket at `url` and keeps it open until the returned stop is called. Every close
 * (also of a failed connect) is reported as "closed" and, unless stopped, followed by a new
 * attempt after `reconnectDelay`; an open resets the attempt count.
 */
export function connectEventSocket(
  url: string,
  onEvent: (event: UiEvent) => void,
  onStatus?: (status: EventSocketStatus) => void,
  platform: SocketPlatform = browserPlatform,
): () => void {
  let stopped = false;
  let attempts = 0;
  let socket: WebSocket | null = null;
  let timer: unknown = null;

  const connect = () => {
    timer = null;
    if (stopped) return;
    onStatus?.("connecting");
    let current: WebSocket;
    try {
      current = platform.createSocket(url);
    } catch {
      // An address the platform refuses outright behaves like a connection that closed at once.
      scheduleReconnect();
      return;
    }
    socket = current;
    current.onopen = () => {
      attempts = 0;
      onStatus?.("open");
    };
    current.onmessage = (message: MessageEvent) => {
      const event = parseUiEvent(message.data);
      if (event) onEvent(event);
    };
    current.onclose = () => {
      if (socket === current) socket = null;
      scheduleReconnect();
    };
  };

  const scheduleReconnect = () => {
    onStatus?.("closed");
    if (stopped) return;
    const wait = reconnectDelay(attempts);
    attempts += 1;
    timer = platform.setTimeout(connect, wait);
  };

  connect();
  return () => {
    if (stopped) return;
    stopped = true;
    if (timer !== null) platform.clearTimeout(timer);
    timer = null;
    socket?.close();
  };
}
