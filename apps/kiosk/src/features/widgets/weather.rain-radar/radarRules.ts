// The rain radar's rules: which frame comes first, the hour marks on the timeline, the shown
// time's texts and the bars of the precipitation forecast.
import type { RainForecastEntry } from "@pellora/contracts";

import { parseMoment, zonedFormat } from "../../../lib/zonedTime";
import { precipitationAmount } from "../weather/weatherFormat";

const momentMs = (time: string) => parseMoment(time)?.getTime() ?? Number.NaN;

export const FRAME_INTERVAL_MS = 900;

// Made once: the timeline is drawn anew for every frame.
// Times with an offset are instants; a time without one is read on the family's clock.
const SHOWN_TIME = zonedFormat({ weekday: "short", hour: "2-digit", minute: "2-digit" });
const LAST_TIME = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});
const CLOCK = zonedFormat({ hour: "2-digit", minute: "2-digit" });
export const TICK_HOURS = [0, 2, 4, 6, 8, 10, 12] as const;

/** The frame to start at: `defaultTime`'s position when it is a frame, else the last (0 for none). */
export function initialFrameIndex(times: readonly string[], defaultTime: string | null): number {
  const found = defaultTime === null ? -1 : times.indexOf(defaultTime);
  return found >= 0 ? found : Math.max(0, times.length - 1);
}

/** The index held within the frames (0 without frames). */
export const clampFrame = (index: number, count: number) => Math.min(Math.max(0, index), Math.max(0, count - 1));

/** The next frame, wrapping from the last to the first. */
export const nextFrame = (index: number, count: number) => (count < 2 ? clampFrame(index, count) : (index + 1) % count);

/**
 * The overlays to keep on the map: one per frame, or the shown time's alone when it is no frame.
 * Each frame's pictures load once and stay; the animation only changes which overlay is opaque.
 * Swapping one overlay for the next frame's made new pictures every 900 ms, and the kiosk's web
 * view kept memory of them: an idle board grew by megabytes a minute.
 */
export function overlayFrames(times: readonly string[], time: string | null): (string | null)[] {
  return time === null || times.includes(time) ? (times.length > 0 ? [...times] : [time]) : [time];
}

/** The time shown: the frame's, else `defaultTime`, else none. */
export function shownTime(times: readonly string[], index: number, defaultTime: string | null): string | null {
  return times[index] ?? defaultTime ?? null;
}

export interface TickMark {
  index: number;
  label: string;
}

/**
 * The marks "jetzt", "+2h" ... "+12h": for each, the frame nearest in time to that many hours after
 * the first frame (the earlier one on a tie), each frame marked once. Fewer than two marks: none.
 */
export function tickMarks(times: readonly string[]): TickMark[] {
  const start = times.length > 0 ? momentMs(times[0]!) : Number.NaN;
  if (!Number.isFinite(start)) return [];
  const at = times.map(momentMs);
  const marks: TickMark[] = [];
  for (const hours of TICK_HOURS) {
    const target = start + hours * 3_600_000;
    let best = -1;
    let bestDistance = Number.POSITIVE_INFINITY;
    at.forEach((time, index) => {
      const distance = Number.isFinite(time) ? Math.abs(time - target) : Number.POSITIVE_INFINITY;
      if (distance < bestDistance) {
        best = index;
        bestDistance = distance;
      }
    });
    if (best >= 0 && !marks.some((m) => m.index === best)) {
      marks.push({ index: best, label: hours === 0 ? "jetzt" : `+${hours}h` });
    }
  }
  return marks.length >= 2 ? marks : [];
}

/** The shown time as short weekday with hour and minute; a text that is no time stays as it is. */
export function shownTimeText(time: string | null): string {
  if (time === null) return "Keine Zeitreihe verfügbar";
  const at = parseMoment(time);
  return at ? SHOWN_TIME.format(at) : time;
}

/** The last frame's time as two-digit day, month, hour and minute. */
export function lastTimeText(time: string): string {
  const at = parseMoment(time);
  return at ? LAST_TIME.format(at) : time;
}

export interface ForecastBar {
  heightPx: number;
  probability: string;
  title: string;
  /** The axis label under the bar, or null. */
  axisLabel: string | null;
}

const entryValue = (e: RainForecastEntry) => e.rain ?? e.precipitation ?? 0;

function clockOf(time: string): string {
  const at = parseMoment(time);
  return at ? CLOCK.format(at) : time.slice(11, 16);
}

/** One bar per forecast entry, scaled to the largest value (at least 1), 6 to 64 px high. */
export function forecastBars(forecast: readonly RainForecastEntry[]): ForecastBar[] {
  const max = Math.max(1, ...forecast.map(entryValue));
  const step = Math.max(1, Math.ceil(forecast.length / 4));
  return forecast.map((entry, index) => {
    const value = entryValue(entry);
    return {
      heightPx: Math.max(6, Math.round((value / max) * 64)),
      probability: entry.precipitationProbability === null ? "" : `${Math.round(entry.precipitationProbability)}%`,
      title: `${clockOf(entry.time)}: ${precipitationAmount(value)} mm`,
      axisLabel: index % step === 0 || index === forecast.length - 1 ? clockOf(entry.time) : null,
    };
  });
}
