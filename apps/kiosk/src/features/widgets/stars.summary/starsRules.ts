// The stars widget's rules: card colours, the all-time bar, initials and dates.
import { isColour } from "@pellora/contracts";

import { toDateKey } from "../../../lib/dates";
import { formatDayLabel } from "../../../lib/germanFormat";
import { parseMoment } from "../../../lib/zonedTime";

export const FALLBACK_STAR_COLOUR = "#f59e0b";

/** The card's background: the person's colour (or amber) at about 15 % to white and a warm yellow. */
export function starCardBackground(color: string | null): string {
  const base = isColour(color) ? color : FALLBACK_STAR_COLOUR;
  return `linear-gradient(135deg, ${base}26 0%, #ffffff 58%, #fef3c7 100%)`;
}

/** The filled width of the all-time bar in percent: 5 per star, at least 8, at most 100. */
export const totalBarPercent = (totalStars: number) => Math.min(100, Math.max(8, totalStars * 5));

/** The first two characters of the trimmed name, upper-cased for German. */
export const starInitials = (displayName: string) =>
  Array.from(displayName.trim()).slice(0, 2).join("").toLocaleUpperCase("de-DE");

/** A date or date-time as short weekday with day and month ("Mo., 14.12."); a date alone is that day, a time counts on the family's calendar. */
export function starDate(text: string): string {
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return formatDayLabel(text);
  const at = parseMoment(text);
  return at ? formatDayLabel(toDateKey(at)) : text;
}
