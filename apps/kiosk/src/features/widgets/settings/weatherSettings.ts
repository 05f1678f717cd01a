// What the weather settings forms share: the field and advice choices, the order of saved places,
// the district key from typed text, and the search term that follows typing.
import type { WeatherLocation } from "@pellora/contracts";
import { useEffect, useState } from "react";

export const WEATHER_FIELD_OPTIONS = [
  ["temperature", "Temperatur"],
  ["apparentTemperature", "Gefühlt"],
  ["rain", "Regen"],
  ["snowfall", "Schnee"],
  ["precipitationProbability", "Regenrisiko"],
  ["uvIndex", "UV"],
  ["visibility", "Sicht"],
  ["wind", "Wind"],
  ["cloudCover", "Wolken"],
] as const;

export const DAILY_ADVICE_OPTIONS = [
  ["rain", "Regen"],
  ["umbrella", "Regenschirm"],
  ["uv", "Sonnencreme"],
  ["airQuality", "Luftqualität"],
  ["sunset", "Sonnenuntergang"],
  ["moon", "Mondphase"],
  ["pollen", "Pollen"],
  ["warnings", "Warnungen"],
] as const;

const collator = new Intl.Collator("de-DE");

/** A new list: the place labelled "Zuhause" first, then the others by label in German order. */
export function sortWeatherLocations(locations: readonly WeatherLocation[]): WeatherLocation[] {
  return [...locations].sort((a, b) => {
    const home = Number(b.label === "Zuhause") - Number(a.label === "Zuhause");
    return home || collator.compare(a.label, b.label);
  });
}

/**
 * The district key (12 digits) from typed text: its digits, when there are 5 to 12 of them,
 * give the first five followed by seven zeros; else undefined.
 */
export function arsFromInput(text: string): string | undefined {
  const digits = text.replace(/\D/g, "");
  if (digits.length < 5 || digits.length > 12) return undefined;
  return `${digits.slice(0, 5)}0000000`;
}

export const SEARCH_DELAY_MS = 350;

/** `text` trimmed, 350 ms after its last change. */
export function useSearchTerm(text: string): string {
  const [term, setTerm] = useState(text.trim());
  useEffect(() => {
    const timer = setTimeout(() => setTerm(text.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return term;
}
