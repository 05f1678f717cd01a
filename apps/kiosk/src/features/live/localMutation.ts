// When this page last changed data itself, so that the echo of its own change on the event
// socket does not refetch what the page has just refetched.

let lastLocalMutationAt = Number.NEGATIVE_INFINITY;

/** Notes that the page has just changed data on the core. */
export function markLocalMutation(now: number = Date.now()): void {
  lastLocalMutationAt = now;
}

/** True within `windowMs` of the page's own last change. */
export function isRecentLocalMutation(now: number = Date.now(), windowMs = 1000): boolean {
  return now - lastLocalMutationAt < windowMs;
}
