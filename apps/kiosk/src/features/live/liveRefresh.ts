// Live refresh: change events of the core become refetches of the affected data, bursts coalesced
// into one, and none right after the board's own change (which refreshes itself).
import type { QueryClient } from "@tanstack/react-query";

import { type QueryGroup, queryKeys } from "../../api/queryKeys";

export const LIVE_REFRESH_EVENTS: ReadonlySet<string> = new Set([
  "task.created",
  "task.completed",
  "task.verified",
  "task.updated",
  "task.instance.created",
  "routine.instance.created",
  "routine.step.completed",
  "routine.step.reopened",
  "routine.completed",
  "routine.started",
  "calendar.created",
  "calendar.updated",
  "calendar.deleted",
  "calendar.access.updated",
  "calendar.event.created",
  "calendar.event.updated",
  "calendar.event.deleted",
  "calendar.sync.started",
  "calendar.sync.completed",
  "calendar.sync.failed",
  "lmscloud.sync.completed",
  "lmscloud.sync.failed",
  "pca-kantine.sync.completed",
  "pca-kantine.sync.failed",
]);

/** The query keys a live refresh invalidates, in this order. */
export const LIVE_REFRESH_KEYS = [
  "tasks",
  "routines",
  "calendars",
  "calendar-events",
  "dashboard",
] as const satisfies QueryGroup[];
/** What a reopened socket invalidates: the live keys and the health status. */
export const REOPEN_REFRESH_KEYS = [...LIVE_REFRESH_KEYS, "health"] as const satisfies QueryGroup[];

export const LIVE_REFRESH_DEBOUNCE_MS = 150;
export const LOCAL_MUTATION_QUIET_MS = 1000;

// Page-wide: one pending refresh and the time of the last local change, shared by every caller.
let pendingTimer: ReturnType<typeof setTimeout> | null = null;
let lastLocalMutationAt = 0;

/** Invalidates `keys` in their order (every cached query whose key begins with one). */
export function invalidateKeys(queryClient: QueryClient, keys: readonly QueryGroup[]): void {
  for (const key of keys) void queryClient.invalidateQueries({ queryKey: queryKeys.group(key) });
}

/** Records now as the time of the last local change; the board calls it after its own actions. */
export function markLocalMutation(now: number = Date.now()): void {
  lastLocalMutationAt = now;
}

/**
 * For a live-refresh event: (re)starts the 150 ms timer; when it fires, the five keys are
 * invalidated unless a local change was marked less than 1000 ms before. Other names do nothing.
 */
export function scheduleLiveRefresh(queryClient: QueryClient, eventName: string): void {
  if (!LIVE_REFRESH_EVENTS.has(eventName)) return;
  if (pendingTimer !== null) clearTimeout(pendingTimer);
  pendingTimer = setTimeout(() => {
    pendingTimer = null;
    if (Date.now() - lastLocalMutationAt < LOCAL_MUTATION_QUIET_MS) return;
    invalidateKeys(queryClient, LIVE_REFRESH_KEYS);
  }, LIVE_REFRESH_DEBOUNCE_MS);
}

/** Forgets the pending refresh and the mutation mark; for tests. */
export function resetLiveRefresh(): void {
  if (pendingTimer !== null) clearTimeout(pendingTimer);
  pendingTimer = null;
  lastLocalMutationAt = 0;
}
