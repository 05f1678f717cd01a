// What the weather widgets draw, built from the recorded forecast of the widget's saved location:
// hours and days by the widget's settings, the day's advice, and the rain radar's frames with
// the addresses of the stand-in's own map tiles and radar images.
import {
  type DailyAdviceRenderData,
  RADAR_ATTRIBUTION,
  RADAR_FORECAST_ATTRIBUTION,
  type RainRadarRenderData,
  WEATHER_ATTRIBUTION,
  type WeatherRenderData,
} from "@pellora/contracts";

import { RADAR_LAYER, WMS_PATH } from "../mapImages";
import {
  demoAdvice,
  demoDays,
  demoHours,
  demoRadarFrames,
  demoRainForecast,
  type DemoWeatherLocation,
} from "../seed/forecast";
import type { ApiState } from "../state";

type Settings = Record<string, unknown>;

const whole = (value: unknown, min: number, max: number, fallback: number) =>
  typeof value === "number" && Number.isInteger(value) && value >= min && value <= max ? value : fallback;

/** The widget's saved location, else the family's first one, else none. */
function locationFor(state: ApiState, settings: Settings): DemoWeatherLocation | null {
  const all = state.data.weatherLocations;
  return all.find((l) => l.id === settings.locationId) ?? all[0] ?? null;
}

export function weatherRenderData(state: ApiState, settings: Settings): WeatherRenderData {
  const now = new Date(state.now());
  return {
    location: locationFor(state, settings),
    fetchedAt: new Date(now.getTime() - 10 * 60_000).toISOString(),
    current: (() => {
      const [hour] = demoHours(now, 1);
      const { precipitationProbability: _p, uvIndex: _u, visibility: _v, ...current } = hour!;
      return current;
    })(),
    todayHourly: demoHours(now, whole(settings.hours, 1, 48, 12), whole(settings.interval, 1, 6, 1)),
    nextDays: demoDays(now, whole(settings.days, 1, 16, 5)),
    attribution: WEATHER_ATTRIBUTION,
  };
}

export function dailyAdviceRenderData(state: ApiState, settings: Settings): DailyAdviceRenderData {
  const advice = demoAdvice(new Date(state.now()));
  const visible = Array.isArray(settings.visibleAdvice) ? settings.visibleAdvice : null;
  return {
    location: locationFor(state, settings),
    ...advice,
    items: visible ? advice.items.filter((i) => visible.includes(i.kind)) : advice.items,
  };
}

export function rainRadarRenderData(state: ApiState, settings: Settings): RainRadarRenderData {
  const now = new Date(state.now());
  const { times, defaultTime } = demoRadarFrames(now);
  const base = state.publicUrl();
  return {
    location: locationFor(state, settings),
    generatedAt: now.toISOString(),
    wmsUrl: `${base}${WMS_PATH}`,
    layer: RADAR_LAYER,
    times,
    defaultTime,
    legendUrl: null,
    forecast: demoRainForecast(now),
    forecastAttribution: RADAR_FORECAST_ATTRIBUTION,
    attribution: RADAR_ATTRIBUTION,
  };
}
