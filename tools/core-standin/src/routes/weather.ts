// Weather places: the family's saved locations, the location search over recorded places, the
// pollen regions and the warning districts. A recorded place that a widget has chosen counts as
// saved from then on.
import { listEnvelope, PollenRegion, WarningRegion, WeatherLocation } from "@pellora/contracts";

import type { Route } from "../router";
import { placeById, POLLEN_REGIONS, searchPlaces, WARNING_REGIONS } from "../seed/weather";
import type { ApiState } from "../state";

const list = <T>(data: readonly T[]) => ({ data, meta: { count: data.length } });

/** The saved locations, then every recorded place a widget of any board has chosen. */
export function savedLocations(state: ApiState): WeatherLocation[] {
  const saved = [...state.data.weatherLocations];
  for (const pair of Object.values(state.data.boards)) {
    for (const layout of [pair.published, pair.draft]) {
      for (const widget of layout?.widgets ?? []) {
        const id = (widget.settings as Record<string, unknown>).locationId;
        if (typeof id !== "string" || saved.some((l) => l.id === id)) continue;
        const place = placeById(state.data.family.id, id);
        if (place) saved.push(place);
      }
    }
  }
  return saved;
}

export const weatherRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/weather\/locations$/,
    token: "none",
    schema: listEnvelope(WeatherLocation),
    handle: ({ state }) => list(savedLocations(state)),
  },
  {
    method: "GET",
    pattern: /^\/weather\/locations\/search$/,
    token: "none",
    schema: listEnvelope(WeatherLocation),
    handle: ({ query, state }) => list(searchPlaces(state.data.family.id, query.get("q") ?? "")),
  },
  {
    method: "GET",
    pattern: /^\/weather\/pollen-regions$/,
    token: "none",
    schema: listEnvelope(PollenRegion),
    handle: () => list(POLLEN_REGIONS),
  },
  {
    method: "GET",
    pattern: /^\/weather\/warning-regions\/search$/,
    token: "none",
    schema: listEnvelope(WarningRegion),
    handle: ({ query }) => {
      const term = (query.get("q") ?? "").trim().toLocaleLowerCase("de-DE");
      if (term.length < 2) return list([]);
      const digits = term.replace(/\D/g, "");
      return list(
        WARNING_REGIONS.filter(
          (r) => r.name.toLocaleLowerCase("de-DE").includes(term) || (digits.length >= 2 && r.ars.startsWith(digits)),
        ),
      );
    },
  },
];
