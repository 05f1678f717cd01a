// Football match days.
import { FootballMatchDay } from "@pellora/contracts";

import { type CoreHttp, single } from "./http";

export const footballApi = (http: CoreHttp) => ({
  getFootballMatches: async (date: string) =>
    http.get("/football/matches", single(FootballMatchDay), { query: [["date", date, true]] }),

  refreshFootballMatches: async (date: string) =>
    http.post("/football/matches/refresh", single(FootballMatchDay), { body: { date } }),
});
