// The weather places the stand-in knows: the family's saved locations and a small recorded
// gazetteer the location search answers from (no outside service is ever asked), plus the
// pollen regions and warning districts the daily-advice settings choose from.
import type { PollenRegion, WarningRegion, WeatherLocation } from "@pellora/contracts";

export interface DemoWeather {
  /** The family's saved locations. */
  weatherLocations: WeatherLocation[];
}

type Place = [slug: string, label: string, lat: number, lon: number, tz: string, country: string, admin1: string];

const PLACES: readonly Place[] = [
  ["berlin", "Berlin", 52.52, 13.405, "Europe/Berlin", "DE", "Berlin"],
  ["hamburg", "Hamburg", 53.551, 9.994, "Europe/Berlin", "DE", "Hamburg"],
  ["muenchen", "München", 48.137, 11.575, "Europe/Berlin", "DE", "Bayern"],
  ["koeln", "Köln", 50.938, 6.96, "Europe/Berlin", "DE", "Nordrhein-Westfalen"],
  ["bremen", "Bremen", 53.079, 8.802, "Europe/Berlin", "DE", "Bremen"],
  ["bremerhaven", "Bremerhaven", 53.55, 8.577, "Europe/Berlin", "DE", "Bremen"],
  ["freiburg", "Freiburg im Breisgau", 47.999, 7.842, "Europe/Berlin", "DE", "Baden-Württemberg"],
  ["leipzig", "Leipzig", 51.34, 12.375, "Europe/Berlin", "DE", "Sachsen"],
  ["barcelona", "Barcelona", 41.389, 2.159, "Europe/Madrid", "ES", "Katalonien"],
  ["paris", "Paris", 48.853, 2.349, "Europe/Paris", "FR", "Île-de-France"],
  ["wien", "Wien", 48.208, 16.372, "Europe/Vienna", "AT", "Wien"],
  ["zuerich", "Zürich", 47.377, 8.541, "Europe/Zurich", "CH", "Zürich"],
  ["kopenhagen", "Kopenhagen", 55.676, 12.568, "Europe/Copenhagen", "DK", "Hauptstadtregion"],
];

const STAMP = "2026-01-01T00:00:00Z";

function locationOf(familyId: string, id: string, label: string, place: Place): WeatherLocation {
  const [, , latitude, longitude, timezone, countryCode, admin1] = place;
  return {
    id,
    familyId,
    label,
    latitude,
    longitude,
    timezone,
    countryCode,
    admin1,
    createdAt: STAMP,
    updatedAt: STAMP,
  };
}

const placeOf = (slug: string) => PLACES.find((p) => p[0] === slug)!;

export function demoWeather(familyId: string): DemoWeather {
  return {
    weatherLocations: [
      locationOf(familyId, "location-home", "Zuhause", placeOf("berlin")),
      locationOf(familyId, "location-grandma", "Oma Hamburg", placeOf("hamburg")),
    ],
  };
}

/** The recorded places whose name contains `term` (any case), as locations of the family. */
export function searchPlaces(familyId: string, term: string): WeatherLocation[] {
  const needle = term.trim().toLocaleLowerCase("de-DE");
  if (needle.length < 2) return [];
  return PLACES.filter((p) => p[1].toLocaleLowerCase("de-DE").includes(needle)).map((p) =>
    locationOf(familyId, `place-${p[0]}`, p[1], p),
  );
}

/** A recorded place by its search id ("place-<name>"), or undefined. */
export function placeById(familyId: string, id: string): WeatherLocation | undefined {
  const place = PLACES.find((p) => `place-${p[0]}` === id);
  return place ? locationOf(familyId, id, place[1], place) : undefined;
}

export const POLLEN_REGIONS: readonly PollenRegion[] = [
  {
    regionId: 10,
    regionName: "Schleswig-Holstein und Hamburg",
    partRegionId: 11,
    partRegionName: "Inseln und Marschen",
  },
  {
    regionId: 10,
    regionName: "Schleswig-Holstein und Hamburg",
    partRegionId: 12,
    partRegionName: "Geest, Schleswig-Holstein und Hamburg",
  },
  { regionId: 50, regionName: "Brandenburg und Berlin", partRegionId: -1, partRegionName: "Brandenburg und Berlin" },
  {
    regionId: 80,
    regionName: "Baden-Württemberg",
    partRegionId: 81,
    partRegionName: "Oberrhein und unteres Neckartal",
  },
  { regionId: 120, regionName: "Bayern", partRegionId: 121, partRegionName: "Allgäu/Oberbayern/Bay. Wald" },
  { regionId: 120, regionName: "Bayern", partRegionId: 124, partRegionName: "Mainfranken" },
];

export const WARNING_REGIONS: readonly WarningRegion[] = [
  { ars: "110000000000", name: "Berlin", state: "Berlin" },
  { ars: "020000000000", name: "Hamburg", state: "Hamburg" },
  { ars: "091620000000", name: "München, Landeshauptstadt", state: "Bayern" },
  { ars: "091840000000", name: "Landkreis München", state: "Bayern" },
  { ars: "053150000000", name: "Köln, Stadt", state: "Nordrhein-Westfalen" },
  { ars: "032410000000", name: "Region Hannover", state: "Niedersachsen" },
  { ars: "083110000000", name: "Freiburg im Breisgau, Stadt", state: "Baden-Württemberg" },
  { ars: "147130000000", name: "Leipzig, Stadt", state: "Sachsen" },
];
