// The rain radar: the radar's time frames over a map around the saved location, animated one
// frame every 900 ms, with a timeline to pause, step and scrub, and the forecast's bars below.
import { WifiOff } from "lucide-react";
import { lazy, Suspense, useMemo } from "react";

import type { WidgetComponentProps } from "../types";
import { locationLabel } from "../weather/weatherFormat";
import { baseTileUrl } from "./baseTiles";
import { RadarForecast } from "./RadarForecast";
import { forecastBars, lastTimeText, shownTime, shownTimeText, tickMarks } from "./radarRules";
import { RadarTimeline } from "./RadarTimeline";
import { useRadarPlayback } from "./useRadarPlayback";

const RadarMap = lazy(() => import("./RadarMap").then((m) => ({ default: m.RadarMap })));

const NO_FRAMES: readonly string[] = [];

function RadarOffline() {
  return (
    <div
      role="status"
      className="flex h-full min-h-72 w-full flex-col items-center justify-center gap-2 rounded-2xl bg-slate-100 p-4 text-center text-slate-600"
      data-testid="rain-radar-offline"
    >
      <WifiOff aria-hidden="true" className="size-8 text-slate-400" />
      <p className="m-0 text-base font-semibold">Keine Verbindung zum Netz.</p>
      <p className="m-0 text-sm">Das Regenradar erscheint wieder, sobald die Verbindung zurück ist.</p>
    </div>
  );
}

export function RainRadarWidget({ widget }: WidgetComponentProps<"weather.rain-radar">) {
  const { settings, renderData: data } = widget;
  const times = data?.times ?? NO_FRAMES;
  const playback = useRadarPlayback({
    widgetId: widget.id,
    times,
    defaultTime: data?.defaultTime ?? null,
    frameKey: data ? JSON.stringify([data.wmsUrl, data.layer, data.times, data.defaultTime]) : "",
    autoPlay: settings.autoPlay,
  });
  const marks = useMemo(() => tickMarks(times), [times]);
  const bars = useMemo(() => forecastBars(data?.forecast ?? []), [data]);

  const location = data?.location;
  if (!data || !location) {
    return <p className="m-0 text-base text-slate-500">Regenradar wird geladen.</p>;
  }

  const count = times.length;
  const time = shownTime(times, playback.shown, data.defaultTime);

  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-testid={`rain-radar-${widget.id}`}>
      <div className="relative min-h-72 flex-1">
        {playback.online ? (
          <Suspense fallback={<div className="h-full min-h-72 w-full rounded-2xl bg-slate-100" />}>
            <RadarMap
              latitude={location.latitude}
              longitude={location.longitude}
              zoom={settings.zoom}
              tileUrl={baseTileUrl()}
              wmsUrl={data.wmsUrl}
              layer={data.layer}
              opacity={settings.opacity}
              times={times}
              time={time}
            />
          </Suspense>
        ) : (
          <RadarOffline />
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
      <RadarTimeline playback={playback} count={count} marks={marks} />
      <div className="flex items-baseline justify-between gap-2 text-sm">
        <span className="font-semibold text-slate-800" data-testid="rain-radar-time">
          {shownTimeText(time)}
        </span>
        {count > 0 && <span className="text-slate-500">bis {lastTimeText(times[count - 1]!)}</span>}
      </div>
      {/* Right under the timeline and never squeezed: the credit stays readable at every board size;
          what does not fit is the forecast's lower part, not the credit. */}
      <p data-testid="rain-radar-attribution" className="m-0 shrink-0 text-xs break-words text-slate-400">
        {data.attribution}
      </p>
      {bars.length > 0 && <RadarForecast bars={bars} attributed={Boolean(data.forecastAttribution)} />}
    </div>
  );
}
