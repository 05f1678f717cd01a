// Weather locations, pollen and warning regions.
import { PollenRegion, WarningRegion, WeatherLocation } from "@pellora/contracts";

import { type CoreHttp, unwrapEnvelope, unwrapListEnvelope } from "./http";
import { buildQuery, seg } from "./query";

export const weatherApi = (http: CoreHttp) => ({
  async searchWeatherLocations(q: string) {
    return unwrapListEnvelope(
      WeatherLocation,
      await http.request(`/weather/locations/search${buildQuery([["q", q, true]])}`),
    );
  },

  async listWeatherLocations() {
    return unwrapListEnvelope(WeatherLocation, await http.request("/weather/locations"));
  },

  async refreshWeatherLocation(id: string) {
    return unwrapEnvelope(
      WeatherLocation,
      await http.request(`/weather/locations/${seg(id)}/refresh`, { method: "POST" }),
    );
  },

  async listWeatherPollenRegions() {
    return unwrapListEnvelope(PollenRegion, await http.request("/weather/pollen-regions"));
  },

  async searchWeatherWarningRegions(q: string) {
    return unwrapListEnvelope(
      WarningRegion,
      await http.request(`/weather/warning-regions/search${buildQuery([["q", q, true]])}`),
    );
  },
});
