// The idle timer of a personal page: it fires after `seconds` without a pointer press, click,
// key press or touch anywhere in the window; every such input starts the full period again.
import { useEffect, useRef } from "react";

const INPUT_EVENTS = ["pointerdown", "click", "keydown", "touchstart"] as const;

export function useIdleTimer(active: boolean, seconds: number, onIdle: () => void): void {
  const latest = useRef(onIdle);
  useEffect(() => {
    latest.current = onIdle;
  });

  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const restart = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => latest.current(), seconds * 1000);
    };
    restart();
    for (const name of INPUT_EVENTS) window.addEventListener(name, restart, { capture: true, passive: true });
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      for (const name of INPUT_EVENTS) window.removeEventListener(name, restart, { capture: true });
    };
  }, [active, seconds]);
}
