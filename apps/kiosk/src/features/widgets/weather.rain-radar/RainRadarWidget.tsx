// The rain radar: the radar's time frames over a map around the saved location, animated one
// frame every 900 ms, with a timeline to pause, step and scrub, and the forecast's bars below.
import { RainRadarRenderData } from "@pellora/contracts";
import { ChevronLeft, ChevronRight, Pause, Play, WifiOff } from "lucide-react";
import { lazy, Suspense, useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { mergeClasses } from "../../../ui";
import type { WidgetComponentProps } from "../types";
import { readRenderData } from "../weather/renderData";
import { locationLabel } from "../weather/weatherFormat";
import {
  clampFrame,
  forecastBars,
  FRAME_INTERVAL_MS,
  initialFrameIndex,
  lastTimeText,
  nextFrame,
  shownTime,
  shownTimeText,
  tickMarks,
} from "./radarRules";

const RadarMap = lazy(() => import("./RadarMap").then((m) => ({ default: m.RadarMap })));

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

function numberSetting(settings: Record<string, unknown>, name: string, min: number, max: number, fallback: number) {
  const value = settings[name];
  return typeof value === "number" && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : fallback;
}

const NO_FRAMES: readonly string[] = [];

const CONTROL =
  "widget-action flex size-11 shrink-0 cursor-pointer items-center justify-center rounded-full bg-slate-100 " +
  "text-slate-800 transition touch-manipulation hover:bg-slate-200 active:scale-95 disabled:cursor-not-allowed " +
  "disabled:opacity-40 focus-visible:outline-2 focus-visible:outline-sky-600";

export function RainRadarWidget({ widget }: WidgetComponentProps) {
  // Read once per answer of the core, not once per frame.
  const data = useMemo(() => readRenderData(RainRadarRenderData, widget), [widget]);
  const settings = widget.settings as Record<string, unknown>;
  const autoPlay = settings.autoPlay !== false;
  const times = data?.times ?? NO_FRAMES;
  const frameKey = data ? JSON.stringify([data.wmsUrl, data.layer, data.times, data.defaultTime]) : "";

  const [index, setIndex] = useState(() => initialFrameIndex(times, data?.defaultTime ?? null));
  const [playing, setPlaying] = useState(autoPlay);
  const [seenFrames, setSeenFrames] = useState(frameKey);
  const [seenPlay, setSeenPlay] = useState(`${widget.id}|${autoPlay}`);
  // New frames put the index back to the first frame to show; a new widget or setting the play state.
  if (seenFrames !== frameKey) {
    setSeenFrames(frameKey);
    setIndex(initialFrameIndex(times, data?.defaultTime ?? null));
  }
  if (seenPlay !== `${widget.id}|${autoPlay}`) {
    setSeenPlay(`${widget.id}|${autoPlay}`);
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

  const marks = useMemo(() => tickMarks(times), [times]);
  const bars = useMemo(() => forecastBars(data?.forecast ?? []), [data]);

  const location = data?.location as Record<string, unknown> | null | undefined;
  const latitude = location?.latitude;
  const longitude = location?.longitude;
  if (!data || !location || typeof latitude !== "number" || typeof longitude !== "number") {
    return <p className="m-0 text-base text-slate-500">Regenradar wird geladen.</p>;
  }

  const shown = clampFrame(index, count);
  const time = shownTime(times, shown, data.defaultTime);
  const last = count - 1;
  const position = (i: number) => (last > 0 ? (i / last) * 100 : 0);
  const zoom = Math.round(numberSetting(settings, "zoom", 6, 12, 8));
  const opacity = numberSetting(settings, "opacity", 0.3, 1, 0.7);
  const noFrames = count < 2;

  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-testid={`rain-radar-${widget.id}`}>
      <div className="relative min-h-72 flex-1">
        {online ? (
          <Suspense fallback={<div className="h-full min-h-72 w-full rounded-2xl bg-slate-100" />}>
            <RadarMap
              latitude={latitude}
              longitude={longitude}
              zoom={zoom}
              tileUrl={data.tileUrl}
              wmsUrl={data.wmsUrl}
              layer={data.layer}
              opacity={opacity}
              times={times}
              time={time}
            />
          </Suspense>
        ) : (
          <div
            role="status"
            className="flex h-full min-h-72 w-full flex-col items-center justify-center gap-2 rounded-2xl bg-slate-100 p-4 text-center text-slate-600"
            data-testid="rain-radar-offline"
          >
            <WifiOff aria-hidden="true" className="size-8 text-slate-400" />
            <p className="m-0 text-base font-semibold">Keine Verbindung zum Netz.</p>
            <p className="m-0 text-sm">Das Regenradar erscheint wieder, sobald die Verbindung zurück ist.</p>
          </div>
        )}
        <div className="pointer-events-none absolute left-3 top-3 z-[500] rounded-xl bg-white/90 px-3 py-1.5 shadow">
          <p className="m-0 text-sm font-bold text-slate-900">Regenradar</p>
          <p className="m-0 text-xs text-slate-600">{locationLabel(location)}</p>
        </div>
      </div>
      {count === 0 && (
        <p className="m-0 rounded-xl bg-amber-50 px-3 py-2 text-sm text-amber-800">
          DWD-Zeitreihe gerade nicht erreichbar. Aktueller WMS-Layer wird ohne Animation geladen.
        </p>
      )}
      <div className="flex items-center gap-2">
        <button
          type="button"
          className={CONTROL}
          title="Zurück"
          aria-label="Zurück"
          disabled={noFrames}
          onClick={() => {
            setPlaying(false);
            setIndex(Math.max(0, shown - 1));
          }}
        >
          <ChevronLeft aria-hidden="true" className="size-5" />
        </button>
        <button
          type="button"
          className={CONTROL}
          title={playing ? "Pausieren" : "Abspielen"}
          aria-label={playing ? "Pausieren" : "Abspielen"}
          disabled={noFrames}
          onClick={() => setPlaying((p) => !p)}
        >
          {playing ? <Pause aria-hidden="true" className="size-5" /> : <Play aria-hidden="true" className="size-5" />}
        </button>
        <button
          type="button"
          className={CONTROL}
          title="Vor"
          aria-label="Vor"
          disabled={noFrames}
          onClick={() => {
            setPlaying(false);
            setIndex(Math.min(Math.max(0, last), shown + 1));
          }}
        >
          <ChevronRight aria-hidden="true" className="size-5" />
        </button>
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
            onPointerDown={() => setPlaying(false)}
            onChange={(event) => setIndex(clampFrame(Number(event.target.value), count))}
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
      <div className="flex items-baseline justify-between gap-2 text-sm">
        <span className="font-semibold text-slate-800" data-testid="rain-radar-time">
          {shownTimeText(time)}
        </span>
        {count > 0 && <span className="text-slate-500">bis {lastTimeText(times[last]!)}</span>}
      </div>
      {/* Right under the timeline and never squeezed: the credit stays readable at every board size;
          what does not fit is the forecast's lower part, not the credit. */}
      <p data-testid="rain-radar-attribution" className="m-0 shrink-0 text-xs break-words text-slate-400">
        {data.attribution}
      </p>
      {bars.length > 0 && (
        <div className="min-h-0 overflow-hidden rounded-2xl bg-slate-50 px-3 py-2" data-testid="rain-radar-forecast">
          <div className="flex items-baseline justify-between">
            <span className="text-sm font-semibold text-slate-700">ICON-D2 Prognose</span>
            {data.forecastAttribution && <span className="text-xs text-slate-400">Open-Meteo</span>}
          </div>
          <div className="mt-1 flex items-end gap-1">
            {bars.map((bar, i) => (
              <div key={i} className="flex min-w-0 flex-1 flex-col items-center gap-0.5" title={bar.title}>
                <span className="text-[0.65rem] leading-none text-slate-500">{bar.probability}</span>
                <span className="block w-full rounded-t bg-sky-500" style={{ height: `${bar.heightPx}px` }} />
                <span className="h-3 text-[0.65rem] leading-none text-slate-500">{bar.axisLabel ?? ""}</span>
              </div>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
