// Calendar arithmetic on YYYY-MM-DD date keys.
import { dateFormat } from "../dateFormats";

/** A date key moved by whole days. */
export function addDays(key: string, days: number): string {
  const [y, m, d] = key.split("-").map(Number);
  return new Date(Date.UTC(y!, m! - 1, d! + days, 12)).toISOString().slice(0, 10);
}

/**
 * The date key of `at` on the clocks of `zone`, read from the formatter's year, month and day
 * parts: how a locale orders and punctuates a date differs between engines.
 */
export function zoneDateKey(at: Date, zone: string): string {
  const parts = dateFormat("en-US", {
    timeZone: zone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    numberingSystem: "latn",
  }).formatToParts(at);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? "";
  return `${part("year").padStart(4, "0")}-${part("month")}-${part("day")}`;
}
