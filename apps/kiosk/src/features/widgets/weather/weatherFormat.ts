// Number, date and icon rules shared by the weather widgets and the rain radar.
import { formatDayLabel, noonOf } from "../../../lib/germanFormat";

/** A finite number rounded to an integer; anything else "-". */
export function wholeValue(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(Math.round(value)) : "-";
}

const oneDecimal = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 1 });

/** A precipitation amount: below 1 (and above 0) with one decimal for de-DE, else rounded. */
export function precipitationAmount(value: number | null | undefined): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "-";
  if (value > 0 && value < 1) return oneDecimal.format(value);
  return String(Math.round(value));
}

/** A visibility in metres: from 1000 on in kilometres with one decimal ("24.1 km"), else "999 m". */
export function visibilityText(value: number | null | undefined): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "-";
  if (value >= 1000) return `${Math.round(value / 100) / 10} km`;
  return `${Math.round(value)} m`;
}

/** A date "YYYY-MM-DD" (or the date of a date-time) as short weekday with day and month ("Mo., 14.12."). */
export function dayLabel(date: string): string {
  const key = date.slice(0, 10);
  return noonOf(key) ? formatDayLabel(key) : date;
}

/** The hour and minute of a local date-time text ("2026-12-14T09:00" gives "09:00"). */
export const hourMinute = (time: string) => time.slice(11, 16);

export type ConditionIconKind = "lightning" | "snow" | "rain" | "fog" | "sun" | "sun-cloud" | "cloud";

/** The icon of a condition key; the first matching rule wins. */
export function conditionIconKind(key: string | null | undefined): ConditionIconKind {
  const k = key ?? "";
  if (k.includes("thunderstorm")) return "lightning";
  if (k.includes("snow")) return "snow";
  if (k.includes("rain") || k.includes("drizzle") || k.includes("showers")) return "rain";
  if (k.includes("fog")) return "fog";
  if (k === "clear") return "sun";
  if (k === "mainly-clear" || k === "partly-cloudy") return "sun-cloud";
  return "cloud";
}

/** The label of a weather location as the core sent it, or "" when there is none. */
export function locationLabel(location: Record<string, unknown> | null | undefined): string {
  return typeof location?.label === "string" ? location.label : "";
}
