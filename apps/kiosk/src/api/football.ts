// Football match days.
import { FootballMatchDay } from "@pellora/contracts";

import { type CoreHttp, unwrapEnvelope } from "./http";
import { buildQuery } from "./query";

export const footballApi = (http: CoreHttp) => ({
  async getFootballMatches(date: string) {
    return unwrapEnvelope(
      FootballMatchDay,
      await http.request(`/football/matches${buildQuery([["date", date, true]])}`),
    );
  },

  async refreshFootballMatches(date: string) {
    return unwrapEnvelope(
      FootballMatchDay,
      await http.request("/football/matches/refresh", { method: "POST", body: { date } }),
    );
  },
});
