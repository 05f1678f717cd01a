// Recorded weather for the demo location: the current conditions, today's hours, the next days,
// the day's advice and the rain radar's frames, laid around the present moment so the demo always
// shows "now". No weather service is ever asked.
import { TZDate } from "@date-fns/tz";
import type {
  DailyAdviceRenderData,
  RainForecastEntry,
  WeatherCondition,
  WeatherDay,
  WeatherHour,
  WeatherLocation,
} from "@pellora/contracts";

export const WEATHER_ZONE = "Europe/Berlin";

/** A saved weather place (the family's list lives in seed/weather.ts). */
export type DemoWeatherLocation = WeatherLocation;

const CONDITIONS: Record<string, Omit<WeatherCondition, "key">> = {
  clear: { code: 0, label: "Klar", severity: "CLEAR" },
  "mainly-clear": { code: 1, label: "Überwiegend klar", severity: "CLEAR" },
  "partly-cloudy": { code: 2, label: "Teilweise bewölkt", severity: "NORMAL" },
  overcast: { code: 3, label: "Bedeckt", severity: "NORMAL" },
  fog: { code: 45, label: "Nebel", severity: "WATCH" },
  "drizzle-light": { code: 51, label: "Leichter Nieselregen", severity: "NORMAL" },
  "rain-moderate": { code: 63, label: "Mäßiger Regen", severity: "WATCH" },
  "rain-showers-slight": { code: 80, label: "Leichte Regenschauer", severity: "NORMAL" },
  "snow-slight": { code: 71, label: "Leichter Schneefall", severity: "WATCH" },
  thunderstorm: { code: 95, label: "Gewitter", severity: "ALERT" },
};

export const condition = (key: string): WeatherCondition => ({ key, ...CONDITIONS[key]! });

const HOUR_PATTERN = [
  "partly-cloudy",
  "overcast",
  "drizzle-light",
  "rain-moderate",
  "rain-showers-slight",
  "overcast",
  "partly-cloudy",
  "mainly-clear",
  "clear",
  "clear",
  "fog",
  "overcast",
];
const DAY_PATTERN = ["rain-showers-slight", "overcast", "snow-slight", "mainly-clear", "thunderstorm", "clear", "fog"];

const pad = (n: number) => String(n).padStart(2, "0");
const localText = (d: TZDate) =>
  `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
const round1 = (n: number) => Math.round(n * 10) / 10;

/** Today's hours from the present hour on, every `interval` hours, `count` of them. */
export function demoHours(now: Date, count = 12, interval = 1): WeatherHour[] {
  const start = new TZDate(now.getTime(), WEATHER_ZONE);
  start.setMinutes(0, 0, 0);
  return Array.from({ length: count }, (_, i) => {
    const at = new TZDate(start.getTime() + i * interval * 3_600_000, WEATHER_ZONE);
    const key = HOUR_PATTERN[i % HOUR_PATTERN.length]!;
    const wet = key.includes("rain") || key.includes("drizzle");
    const temperature = round1(4.5 + 3 * Math.sin((at.getHours() - 8) / 4));
    return {
      time: localText(at),
      temperature,
      apparentTemperature: round1(temperature - 2.4),
      precipitation: wet ? [0.25, 3.6, 0.8][i % 3]! : 0,
      rain: wet ? [0.25, 3.6, 0.8][i % 3]! : 0,
      snowfall: 0,
      precipitationProbability: wet ? 70 + (i % 3) * 10 : 10 + i,
      uvIndex: at.getHours() >= 10 && at.getHours() <= 14 ? 1.4 : 0,
      visibility: key === "fog" ? 999 : 24140 - i * 850,
      cloudCover: key === "clear" ? 5 : 60 + i,
      windSpeed: 11 + (i % 4) * 3.2,
      windGusts: 25 + i,
      isDay: at.getHours() >= 8 && at.getHours() < 17,
      condition: condition(key),
    };
  });
}

/** The next `count` days from today. */
export function demoDays(now: Date, count = 5): WeatherDay[] {
  const today = new TZDate(now.getTime(), WEATHER_ZONE);
  return Array.from({ length: count }, (_, i) => {
    const day = new TZDate(today.getFullYear(), today.getMonth(), today.getDate() + i, 12, 0, WEATHER_ZONE);
    const key = DAY_PATTERN[i % DAY_PATTERN.length]!;
    const date = localText(day).slice(0, 10);
    return {
      date,
      temperatureMax: round1(6.5 + i * 0.8),
      temperatureMin: round1(-0.6 + i * 0.5),
      apparentTemperatureMax: round1(4 + i * 0.8),
      apparentTemperatureMin: round1(-3 + i * 0.5),
      rainSum: key.includes("rain") || key === "thunderstorm" ? 4.6 + i : 0,
      snowfallSum: key.includes("snow") ? 2.1 : 0,
      precipitationSum: key.includes("rain") || key.includes("snow") || key === "thunderstorm" ? 5.2 + i : 0,
      precipitationProbabilityMax: [80, 35, 65, 10, 90, 5, 20][i % 7]!,
      uvIndexMax: [1, 1.2, 0.8, 1.6, 1.1, 2, 1][i % 7]!,
      sunrise: `${date}T08:21`,
      sunset: `${date}T16:27`,
      daylightDuration: 29_160,
      sunshineDuration: [3_600, 7_200, 0, 18_000, 1_800, 21_000, 0][i % 7]!,
      cloudCoverMean: [80, 90, 95, 30, 85, 10, 100][i % 7]!,
      moonPhase: 0.62,
      windSpeedMax: 18 + i * 2.5,
      windGustsMax: 40 + i * 3,
      condition: condition(key),
    };
  });
}

/** The day's hints: shown the next day once the evening has come. */
export function demoAdvice(now: Date): Omit<DailyAdviceRenderData, "location"> {
  const local = new TZDate(now.getTime(), WEATHER_ZONE);
  const target = local.getHours() >= 20 ? new TZDate(local.getTime() + 86_400_000, WEATHER_ZONE) : local;
  return {
    targetDate: localText(target).slice(0, 10),
    generatedAt: now.toISOString(),
    items: [
      {
        kind: "umbrella",
        title: "Regenschirm einpacken",
        detail: "Zwischen 10 und 14 Uhr regnet es bis zu 4 mm.",
        severity: "WATCH",
        value: "80 %",
        source: "Open-Meteo",
      },
      {
        kind: "uv",
        title: "Keine Sonnencreme nötig",
        detail: "UV-Index höchstens 1.",
        severity: "GOOD",
        value: "1",
        source: "Open-Meteo",
      },
      {
        kind: "airQuality",
        title: "Gute Luft",
        detail: null,
        severity: "INFO",
        value: "AQI 21",
        source: "Open-Meteo",
      },
      {
        kind: "sunset",
        title: "Sonnenuntergang 16:27",
        detail: "Laternen an den Fahrrädern prüfen.",
        severity: "INFO",
        value: "16:27",
        source: "Open-Meteo",
      },
      {
        kind: "warnings",
        title: "Glätte am Morgen",
        detail: "Amtliche Warnung vor Glätte bis 10 Uhr.",
        severity: "ALERT",
        value: null,
        source: "DWD",
      },
      {
        kind: "moon",
        title: "Abnehmender Mond",
        detail: null,
        severity: "INFO",
        value: null,
        source: "Open-Meteo",
      },
    ],
    sources: ["Open-Meteo", "Deutscher Wetterdienst (DWD)"],
  };
}

/** The radar frames: every five minutes for the last 45 and the next 10 minutes (12 frames). */
export function demoRadarFrames(now: Date): { times: string[]; defaultTime: string } {
  const step = 5 * 60_000;
  const latest = Math.floor(now.getTime() / step) * step;
  const times = Array.from({ length: 12 }, (_, i) =>
    new Date(latest + (i - 9) * step).toISOString().replace(".000Z", "Z"),
  );
  return { times, defaultTime: times[9]! };
}

/** The precipitation forecast of the next twelve quarter hours. */
export function demoRainForecast(now: Date): RainForecastEntry[] {
  const step = 15 * 60_000;
  const start = Math.ceil(now.getTime() / step) * step;
  const rain = [0, 0, 0.1, 0.4, 1.2, 2.5, 1.8, 0.6, 0.2, 0, 0, 0];
  return rain.map((value, i) => ({
    time: localText(new TZDate(start + i * step, WEATHER_ZONE)),
    precipitation: value,
    rain: value,
    precipitationProbability: value > 0 ? 40 + Math.round(value * 20) : 5,
  }));
}
