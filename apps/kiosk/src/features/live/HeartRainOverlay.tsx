// Draws the live heart-rain bursts over the whole window; nothing while there is none.
import "./heartRain.css";

import type { CSSProperties } from "react";

import type { HeartRainBurst } from "./heartRain";

export function HeartRainOverlay({ bursts }: { bursts: readonly HeartRainBurst[] }) {
  if (bursts.length === 0) return null;
  return (
    <div
      data-testid="heart-rain-overlay"
      aria-hidden="true"
      style={{ position: "fixed", inset: 0, zIndex: 9999, overflow: "hidden", pointerEvents: "none" }}
    >
      {bursts.flatMap((burst) =>
        burst.hearts.map((heart) => (
          <span
            key={heart.id}
            data-testid="heart-rain-heart"
            className="heart-rain-heart"
            style={
              {
                position: "absolute",
                top: 0,
                left: `${heart.left}%`,
                width: `${heart.size}px`,
                height: `${heart.size}px`,
                fontSize: `${heart.size}px`,
                color: heart.color,
                animationDelay: `${heart.delay}ms`,
                animationDuration: `${heart.duration}ms`,
                "--heart-drift": `${heart.drift}px`,
                "--heart-rotation": `${heart.rotation}deg`,
              } as CSSProperties
            }
          >
            ♥
          </span>
        )),
      )}
    </div>
  );
}
