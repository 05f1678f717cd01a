// The bursts of falling hearts that an "ILOVEYOU" gesture starts.
import { randomUuid } from "../../lib/uuid";

export interface Heart {
  id: string;
  /** Per cent of the width from the left. */
  left: number;
  delay: number;
  duration: number;
  size: number;
  /** Sideways travel in px. */
  drift: number;
  color: string;
  /** Degrees. */
  rotation: number;
}

export interface HeartRainBurst {
  id: string;
  hearts: Heart[];
}

export const HEARTS_PER_BURST = 22;
/** How long a burst stays on screen. */
export const HEART_RAIN_LIFETIME_MS = 3800;
/** The least time between two bursts. */
export const HEART_RAIN_SPACING_MS = 3000;
export const HEART_COLORS = ["#e11d48", "#f43f5e", "#fb7185", "#f9a8d4", "#be123c"] as const;

/** A new burst of 22 hearts; `random` gives numbers in [0, 1). */
export function createHeartRainBurst(random: () => number = Math.random, makeId = randomUuid): HeartRainBurst {
  const id = makeId() ?? `burst-${Date.now()}-${Math.floor(random() * 1e9)}`;
  const between = (low: number, high: number) => low + random() * (high - low);
  const hearts = Array.from({ length: HEARTS_PER_BURST }, (_, i): Heart => ({
    id: `${id}-${i}`,
    left: between(2, 98),
    delay: between(0, 550),
    duration: between(2500, 3500),
    size: between(50, 200),
    drift: between(-80, 80),
    color: HEART_COLORS[i % HEART_COLORS.length]!,
    rotation: between(-28, 28),
  }));
  return { id, hearts };
}
