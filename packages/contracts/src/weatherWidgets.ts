// Records of what the weather widgets draw: conditions, hours, days, daily advice and the rain
// radar's frames. The core builds them; the widgets only draw them.
import { z } from "zod/mini";

import { LocalDate } from "./blocks";
import { WeatherLocation } from "./weather";

const num = z.nullable(z.number());

/** The weather credit line the core sends with every forecast; no other text is accepted. */
export const WEATHER_ATTRIBUTION = "Weather data by Open-Meteo.com (https://open-meteo.com/)";
export const RADAR_ATTRIBUTION = "Radar data by Deutscher Wetterdienst (DWD)";
export const RADAR_FORECAST_ATTRIBUTION = "Forecast by Open-Meteo DWD ICON-D2";

export const WeatherCondition = z.object({
  code: z.nullable(z.number().check(z.int())),
  key: z.string(),
  label: z.string(),
  severity: z.enum(["CLEAR", "NORMAL", "WATCH", "ALERT"]),
});
export type WeatherCondition = z.infer<typeof WeatherCondition>;

export const WeatherCurrent = z.object({
  time: z.string(),
  temperature: num,
  apparentTemperature: num,
  precipitation: num,
  rain: num,
  snowfall: num,
  cloudCover: num,
  windSpeed: num,
  windGusts: num,
  isDay: z.nullable(z.boolean()),
  condition: WeatherCondition,
});
export type WeatherCurrent = z.infer<typeof WeatherCurrent>;

export const WeatherHour = z.object({
  time: z.string(),
  temperature: num,
  apparentTemperature: num,
  precipitation: num,
  rain: num,
  snowfall: num,
  precipitationProbability: num,
  uvIndex: num,
  visibility: num,
  cloudCover: num,
  windSpeed: num,
  windGusts: num,
  isDay: z.nullable(z.boolean()),
  condition: WeatherCondition,
});
export type WeatherHour = z.infer<typeof WeatherHour>;

export const WeatherDay = z.object({
  date: LocalDate,
  temperatureMax: num,
  temperatureMin: num,
  apparentTemperatureMax: num,
  apparentTemperatureMin: num,
  rainSum: num,
  snowfallSum: num,
  precipitationSum: num,
  precipitationProbabilityMax: num,
  uvIndexMax: num,
  sunrise: z.nullable(z.string()),
  sunset: z.nullable(z.string()),
  daylightDuration: num,
  sunshineDuration: num,
  cloudCoverMean: num,
  moonPhase: num,
  windSpeedMax: num,
  windGustsMax: num,
  condition: WeatherCondition,
});
export type WeatherDay = z.infer<typeof WeatherDay>;

export const WeatherRenderData = z.object({
  location: z.nullable(WeatherLocation),
  fetchedAt: z.nullable(z.string()),
  current: z.nullable(WeatherCurrent),
  todayHourly: z.array(WeatherHour),
  nextDays: z.array(WeatherDay),
  attribution: z.literal(WEATHER_ATTRIBUTION),
});
export type WeatherRenderData = z.infer<typeof WeatherRenderData>;

export const WEATHER_ADVICE_KINDS = [
  "rain",
  "umbrella",
  "uv",
  "airQuality",
  "sunset",
  "moon",
  "pollen",
  "warnings",
] as const;

export const WeatherAdviceItem = z.object({
  kind: z.enum(WEATHER_ADVICE_KINDS),
  title: z.string(),
  detail: z.nullable(z.string()),
  severity: z.enum(["INFO", "GOOD", "WATCH", "ALERT"]),
  value: z.nullable(z.string()),
  source: z.string(),
});
export type WeatherAdviceItem = z.infer<typeof WeatherAdviceItem>;

export const DailyAdviceRenderData = z.object({
  location: z.nullable(WeatherLocation),
  targetDate: LocalDate,
  generatedAt: z.string(),
  items: z.array(WeatherAdviceItem),
  sources: z.array(z.string()),
});
export type DailyAdviceRenderData = z.infer<typeof DailyAdviceRenderData>;

const httpUrl = z.url({ protocol: /^https?$/ });

export const RainForecastEntry = z.object({
  time: z.string(),
  precipitation: num,
  rain: num,
  precipitationProbability: num,
});
export type RainForecastEntry = z.infer<typeof RainForecastEntry>;

export const RainRadarRenderData = z.object({
  location: z.nullable(WeatherLocation),
  generatedAt: z.string(),
  wmsUrl: httpUrl,
  layer: z.string().check(z.minLength(1)),
  times: z.array(z.string().check(z.minLength(1))),
  defaultTime: z.nullable(z.string()),
  legendUrl: z.nullable(httpUrl),
  forecast: z._default(z.array(RainForecastEntry), []),
  forecastAttribution: z._default(z.nullable(z.literal(RADAR_FORECAST_ATTRIBUTION)), null),
  attribution: z.literal(RADAR_ATTRIBUTION),
});
export type RainRadarRenderData = z.infer<typeof RainRadarRenderData>;
