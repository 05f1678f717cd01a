// The page's one UI event socket. The bridge that uses it may be unmounted and mounted again in
// quick succession (a remount of the frame); the connection then stays and passes to the new
// mount instead of a second one being opened beside the closing first.
import type { UiEvent } from "@pellora/contracts";

import { connectEventSocket, type EventSocketStatus, type SocketPlatform } from "./eventSocket";

export interface EventSink {
  onEvent(event: UiEvent): void;
  onStatus(status: EventSocketStatus): void;
}

/** How long a released connection waits for a new holder before it closes. */
export const RELEASE_GRACE_MS = 250;

interface Shared {
  url: string;
  stop: () => void;
  sink: EventSink | null;
  holders: number;
  closeTimer: ReturnType<typeof setTimeout> | null;
}

let shared: Shared | null = null;

/**
 * Hands the page's events and socket states to `sink` until the returned release is called.
 * A later call takes the events over from an earlier one.
 */
export function acquirePageEventSocket(url: string, sink: EventSink, platform?: SocketPlatform): () => void {
  if (shared && shared.url !== url) {
    shared.stop();
    if (shared.closeTimer !== null) clearTimeout(shared.closeTimer);
    shared = null;
  }
  if (!shared) {
    const entry: Shared = { url, stop: () => undefined, sink, holders: 0, closeTimer: null };
    shared = entry;
    entry.stop = connectEventSocket(
      url,
      (event) => entry.sink?.onEvent(event),
      (status) => entry.sink?.onStatus(status),
      platform,
    );
  }
  const entry = shared;
  if (entry.closeTimer !== null) clearTimeout(entry.closeTimer);
  entry.closeTimer = null;
  entry.sink = sink;
  entry.holders += 1;

  let released = false;
  return () => {
    if (released) return;
    released = true;
    entry.holders -= 1;
    if (entry.sink === sink) entry.sink = null;
    if (entry.holders > 0) return;
    entry.closeTimer = setTimeout(() => {
      entry.closeTimer = null;
      if (entry.holders > 0) return;
      entry.stop();
      if (shared === entry) shared = null;
    }, RELEASE_GRACE_MS);
  };
}
