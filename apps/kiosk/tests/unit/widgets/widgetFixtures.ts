// Widgets and render data for the information widgets' tests.
import { WEATHER_ATTRIBUTION, Widget, type WidgetOf, type WidgetType } from "@pellora/contracts";

/** A widget as the core sends it, before the API client reads it. */
export function sentWidget(
  widgetType: string,
  renderData: object | null = null,
  settings: unknown = {},
  extra: Partial<Pick<Widget, "id" | "title" | "status" | "position">> = {},
) {
  return {
    id: "w1",
    layoutId: "l1",
    title: "Test",
    position: { x: 0, y: 0, w: 12, h: 6, minW: 1, minH: 2 },
    enabled: true,
    status: "READY",
    createdAt: "2026-12-14T08:00:00Z",
    updatedAt: "2026-12-14T08:00:00Z",
    widgetType,
    settings,
    renderData,
    ...extra,
  };
}

/** A widget read as the API client reads it: missing settings take their defaults, content fits its record. */
export function widgetOf<T extends WidgetType>(
  widgetType: T,
  renderData: object | null,
  settings: Record<string, unknown> = {},
  extra: Partial<Pick<Widget, "id" | "title" | "status" | "position">> = {},
): WidgetOf<T> {
  return Widget.parse(sentWidget(widgetType, renderData, settings, extra)) as WidgetOf<T>;
}

export const location = {
  id: "loc-1",
  familyId: "f1",
  label: "Musterstadt",
  latitude: 50.11,
  longitude: 8.68,
  timezone: "Europe/Berlin",
  countryCode: "DE",
  admin1: null,
  createdAt: "2026-12-14T08:00:00Z",
  updatedAt: "2026-12-14T08:00:00Z",
};

export const condition = (key: string, label = key) => ({ code: null, key, label, severity: "NORMAL" as const });

export function hour(time: string, fields: Record<string, unknown> = {}) {
  return {
    time,
    temperature: 12.5,
    apparentTemperature: 10,
    precipitation: 0.25,
    rain: null,
    snowfall: 0,
    precipitationProbability: null,
    uvIndex: 3,
    visibility: 24140,
    cloudCover: 40,
    windSpeed: 14.4,
    windGusts: 30,
    isDay: true,
    condition: condition("partly-cloudy", "Teilweise bewölkt"),
    ...fields,
  };
}

/** The content of a weather widget: now, two hours of today and no days. */
export const weatherData = (extra: Record<string, unknown> = {}) => ({
  location,
  fetchedAt: null,
  current: {
    time: "2026-12-14T09:00",
    temperature: 4.6,
    apparentTemperature: 2,
    precipitation: 0,
    rain: 0,
    snowfall: 0,
    cloudCover: 50,
    windSpeed: 10,
    windGusts: 20,
    isDay: true,
    condition: condition("rain-moderate", "Mäßiger Regen"),
  },
  todayHourly: [hour("2026-12-14T09:00"), hour("2026-12-14T10:00", { temperature: null, rain: 3.6 })],
  nextDays: [],
  attribution: WEATHER_ATTRIBUTION,
  ...extra,
});
