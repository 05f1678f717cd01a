// The radar's timeline: back, play/pause and forward, and a slider with a mark under each
// labelled frame.
import { ChevronLeft, ChevronRight, Pause, Play } from "lucide-react";
import type { ReactNode } from "react";

import { mergeClasses } from "../../../ui";
import type { TickMark } from "./radarRules";
import type { RadarPlayback } from "./useRadarPlayback";

const CONTROL =
  "widget-action flex size-11 shrink-0 cursor-pointer items-center justify-center rounded-full bg-slate-100 " +
  "text-slate-800 transition touch-manipulation hover:bg-slate-200 active:scale-95 disabled:cursor-not-allowed " +
  "disabled:opacity-40 focus-visible:outline-2 focus-visible:outline-sky-600";

function Control({
  label,
  disabled,
  onClick,
  children,
}: {
  label: string;
  disabled: boolean;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button type="button" className={CONTROL} title={label} aria-label={label} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

interface RadarTimelineProps {
  playback: RadarPlayback;
  count: number;
  marks: readonly TickMark[];
}

export function RadarTimeline({ playback, count, marks }: RadarTimelineProps) {
  const { shown, playing } = playback;
  const last = count - 1;
  const noFrames = count < 2;
  const position = (i: number) => (last > 0 ? (i / last) * 100 : 0);
  return (
    <div className="flex items-center gap-2">
      <Control label="Zurück" disabled={noFrames} onClick={() => playback.step(-1)}>
        <ChevronLeft aria-hidden="true" className="size-5" />
      </Control>
      <Control label={playing ? "Pausieren" : "Abspielen"} disabled={noFrames} onClick={playback.togglePlaying}>
        {playing ? <Pause aria-hidden="true" className="size-5" /> : <Play aria-hidden="true" className="size-5" />}
      </Control>
      <Control label="Vor" disabled={noFrames} onClick={() => playback.step(1)}>
        <ChevronRight aria-hidden="true" className="size-5" />
      </Control>
      <div className="relative flex-1 px-1 pb-5">
        <input
          type="range"
          className="widget-action h-11 w-full cursor-pointer accent-sky-600"
          min={0}
          max={Math.max(0, last)}
          step={1}
          value={shown}
          disabled={count === 0}
          aria-label="Radar-Zeit"
          onPointerDown={playback.pause}
          onChange={(event) => playback.scrub(Number(event.target.value))}
        />
        {marks.map((mark) => (
          <span
            key={mark.index}
            className="absolute bottom-0 flex flex-col"
            style={{
              // Marks sit under their frame on the slider; the outer ones keep their label inside.
              left: `calc(0.5rem + (100% - 1.5rem) * ${position(mark.index) / 100})`,
              transform: `translateX(-${position(mark.index)}%)`,
              alignItems:
                position(mark.index) === 0 ? "flex-start" : position(mark.index) === 100 ? "flex-end" : "center",
            }}
          >
            <span
              className={mergeClasses(
                "block w-0.5 rounded",
                mark.index === shown ? "h-2.5 bg-slate-900" : "h-1.5 bg-slate-400",
              )}
            />
            <span
              className={mergeClasses(
                "text-xs leading-none",
                mark.index === shown ? "font-bold text-slate-900" : "text-slate-500",
              )}
            >
              {mark.label}
            </span>
          </span>
        ))}
      </div>
    </div>
  );
}
