// The query cache every page shares, and the end of the session on a refused token.
import { MutationCache, QueryCache, QueryClient } from "@tanstack/react-query";

import { endsSession } from "../api/errors";
import { clearKioskSession } from "../features/auth/kioskSession";

/** Delay before the n-th retry (n from 0): 1 s, 2 s, 4 s ... at most 30 s. */
export const retryDelay = (n: number): number => Math.min(1000 * 2 ** n, 30_000);

/**
 * A cache whose failed queries (after their retries) and failed mutations end the kiosk
 * session when the core answered 401 or "UNAUTHORIZED".
 */
export function createAppQueryClient(onSessionEnd: () => void = clearKioskSession): QueryClient {
  const onError = (error: unknown) => {
    if (endsSession(error)) onSessionEnd();
  };
  return new QueryClient({
    queryCache: new QueryCache({ onError }),
    mutationCache: new MutationCache({ onError }),
    defaultOptions: {
      queries: { staleTime: 10_000, retry: 2, retryDelay },
      mutations: { retry: false },
    },
  });
}
