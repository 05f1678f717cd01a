// Weather locations, pollen and warning regions.
import { PollenRegion, WarningRegion, WeatherLocation } from "@pellora/contracts";

import { type CoreHttp, list, single } from "./http";
import { seg } from "./query";

export const weatherApi = (http: CoreHttp) => ({
  searchWeatherLocations: async (q: string) =>
    http.get("/weather/locations/search", list(WeatherLocation), { query: [["q", q, true]] }),

  listWeatherLocations: async () => http.get("/weather/locations", list(WeatherLocation)),

  refreshWeatherLocation: async (id: string) =>
    http.post(`/weather/locations/${seg(id)}/refresh`, single(WeatherLocation)),

  listWeatherPollenRegions: async () => http.get("/weather/pollen-regions", list(PollenRegion)),

  searchWeatherWarningRegions: async (q: string) =>
    http.get("/weather/warning-regions/search", list(WarningRegion), { query: [["q", q, true]] }),
});
