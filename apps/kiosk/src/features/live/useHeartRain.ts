// The frame's list of live heart-rain bursts: a started burst is removed again after its lifetime.
import { useCallback, useEffect, useRef, useState } from "react";

import { createHeartRainBurst, HEART_RAIN_LIFETIME_MS, type HeartRainBurst } from "./heartRain";

export function useHeartRain(): { bursts: HeartRainBurst[]; startHeartRain: () => void } {
  const [bursts, setBursts] = useState<HeartRainBurst[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const startHeartRain = useCallback(() => {
    const burst = createHeartRainBurst();
    setBursts((list) => [...list, burst]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setBursts((list) => list.filter((b) => b.id !== burst.id));
    }, HEART_RAIN_LIFETIME_MS);
    timers.current.add(timer);
  }, []);

  return { bursts, startHeartRain };
}
