// The forecast's bars under the radar: the chance of rain in the next hours.
import type { ForecastBar } from "./radarRules";

export function RadarForecast({ bars, attributed }: { bars: readonly ForecastBar[]; attributed: boolean }) {
  return (
    <div className="min-h-0 overflow-hidden rounded-2xl bg-slate-50 px-3 py-2" data-testid="rain-radar-forecast">
      <div className="flex items-baseline justify-between">
        <span className="text-sm font-semibold text-slate-700">ICON-D2 Prognose</span>
        {attributed && <span className="text-xs text-slate-400">Open-Meteo</span>}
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
  );
}
