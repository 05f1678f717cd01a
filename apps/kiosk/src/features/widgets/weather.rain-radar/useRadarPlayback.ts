// The radar's playback: which frame shows, whether it plays, and the one timer that steps it
// while the page is seen and the net is there.
import { useEffect, useState, useSyncExternalStore } from "react";

import { clampFrame, FRAME_INTERVAL_MS, initialFrameIndex, nextFrame } from "./radarRules";

function subscribeOnline(onChange: () => void) {
  window.addEventListener("online", onChange);
  window.addEventListener("offline", onChange);
  return () => {
    window.removeEventListener("online", onChange);
    window.removeEventListener("offline", onChange);
  };
}
const useOnline = () => useSyncExternalStore(subscribeOnline, () => navigator.onLine);

function subscribeVisibility(onChange: () => void) {
  document.addEventListener("visibilitychange", onChange);
  return () => document.removeEventListener("visibilitychange", onChange);
}
const usePageVisible = () => useSyncExternalStore(subscribeVisibility, () => document.visibilityState !== "hidden");

export interface RadarPlaybackInput {
  widgetId: string;
  times: readonly string[];
  defaultTime: string | null;
  /** Changes whenever the core sends other frames. */
  frameKey: string;
  autoPlay: boolean;
}

export interface RadarPlayback {
  /** The frame on show, within the frames. */
  shown: number;
  playing: boolean;
  online: boolean;
  togglePlaying(): void;
  /** Stops the animation and shows the frame `delta` frames away (kept within the frames). */
  step(delta: number): void;
  /** Shows frame `index` (kept within the frames). */
  scrub(index: number): void;
  /** Stops the animation (a finger on the timeline). */
  pause(): void;
}

export function useRadarPlayback({
  widgetId,
  times,
  defaultTime,
  frameKey,
  autoPlay,
}: RadarPlaybackInput): RadarPlayback {
  const [index, setIndex] = useState(() => initialFrameIndex(times, defaultTime));
  const [playing, setPlaying] = useState(autoPlay);
  const [seenFrames, setSeenFrames] = useState(frameKey);
  const [seenPlay, setSeenPlay] = useState(`${widgetId}|${autoPlay}`);
  // New frames put the index back to the first frame to show; a new widget or setting the play state.
  if (seenFrames !== frameKey) {
    setSeenFrames(frameKey);
    setIndex(initialFrameIndex(times, defaultTime));
  }
  if (seenPlay !== `${widgetId}|${autoPlay}`) {
    setSeenPlay(`${widgetId}|${autoPlay}`);
    setPlaying(autoPlay);
  }

  const visible = usePageVisible();
  const online = useOnline();
  const count = times.length;
  const animate = playing && count >= 2 && visible && online;
  useEffect(() => {
    if (!animate) return;
    const timer = setInterval(() => setIndex((i) => nextFrame(i, count)), FRAME_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [animate, count]);

  return {
    shown: clampFrame(index, count),
    playing,
    online,
    togglePlaying: () => setPlaying((p) => !p),
    step: (delta) => {
      setPlaying(false);
      setIndex(clampFrame(clampFrame(index, count) + delta, count));
    },
    scrub: (next) => setIndex(clampFrame(next, count)),
    pause: () => setPlaying(false),
  };
}
