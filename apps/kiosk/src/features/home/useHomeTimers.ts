// The home page's timers: the clock and the turn of the family's day. Each is removed when the
// page is left.
import { useEffect, useRef, useState } from "react";

import { msUntilNextMidnight } from "../../lib/dates";
export const CLOCK_TICK_MS = 30_000;

/** The current time, renewed every `everyMs`. */
export function useNow(everyMs: number = CLOCK_TICK_MS): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

/**
 * Calls `onMidnight` just after every midnight of `zone` (null: no family yet, no timer). The
 * timer is armed anew for the following midnight each time it fires, so a page left open for days
 * turns over every night, 23- and 25-hour days included.
 */
export function useMidnightTurnover(zone: string | null, onMidnight: () => void): void {
  const callback = useRef(onMidnight);
  useEffect(() => {
    callback.current = onMidnight;
  });
  useEffect(() => {
    if (zone === null) return;
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      timer = setTimeout(
        () => {
          callback.current();
          arm();
        },
        msUntilNextMidnight(new Date(), zone),
      );
    };
    arm();
    return () => clearTimeout(timer);
  }, [zone]);
}
