// The football days a widget shows: each day from the core (the board's copy of today as a
// start), asked again every minute while a match of it runs; and the refresh that asks the
// league service at once.
import type { FootballMatchDay, FootballRenderData } from "@pellora/contracts";
import { useMutation, useQueries, useQueryClient, type UseQueryResult } from "@tanstack/react-query";
import type { z } from "zod/mini";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { isLive, LIVE_REFETCH_MS } from "./footballRules";

export function useFootballDays(
  dates: readonly string[],
  today: string,
  renderData: z.output<typeof FootballRenderData> | null,
) {
  const queryClient = useQueryClient();
  const seed = (date: string): FootballMatchDay | undefined =>
    renderData && date === today
      ? { date: renderData.date, matches: renderData.matches, meta: renderData.meta }
      : undefined;
  const queries: UseQueryResult<FootballMatchDay>[] = useQueries({
    queries: dates.map((date) => ({
      queryKey: queryKeys.footballMatches(date),
      queryFn: () => coreApi.getFootballMatches(date),
      initialData: seed(date),
      // The board's copy is only a start: the day is asked for at once.
      initialDataUpdatedAt: 0,
      refetchInterval: (query: { state: { data?: FootballMatchDay } }) =>
        query.state.data?.matches.some(isLive) ? LIVE_REFETCH_MS : false,
    })),
  });
  const refresh = useMutation({
    mutationFn: (date: string) => coreApi.refreshFootballMatches(date),
    onSuccess: (day, date) => queryClient.setQueryData(queryKeys.footballMatches(date), day),
  });
  return { queries, refresh };
}
