// Polls the core for the outcome of a Google sign-in attempt every 1.5 s until it is final.
import { GOOGLE_FINAL_STATUSES } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { coreApi } from "../../../app/runtimeConfig";

export const OAUTH_POLL_MS = 1500;

export const isFinalStatus = (status: string | undefined): boolean =>
  status !== undefined && (GOOGLE_FINAL_STATUSES as readonly string[]).includes(status);

export type OAuthStatus = Awaited<ReturnType<typeof coreApi.googleCalendarOAuthStatus>>;

/**
 * The last answer for `state` while `enabled`; `onFinal` hears the final answer once. A failed
 * poll keeps the polling going.
 */
export function useOAuthStatus(
  key: string,
  state: string | null,
  token: string,
  enabled: boolean,
  onFinal?: (answer: OAuthStatus, state: string) => void,
) {
  const latest = useRef(onFinal);
  useEffect(() => {
    latest.current = onFinal;
  });
  return useQuery({
    queryKey: [key, state],
    queryFn: async () => {
      const answer = await coreApi.googleCalendarOAuthStatus(state ?? "", token);
      if (isFinalStatus(answer.status) && state) latest.current?.(answer, state);
      return answer;
    },
    enabled: enabled && state !== null,
    refetchInterval: (query) => (isFinalStatus(query.state.data?.status) ? false : OAUTH_POLL_MS),
    refetchIntervalInBackground: true,
    retry: false,
    gcTime: 0,
  });
}
