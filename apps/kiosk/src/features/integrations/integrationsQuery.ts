// The family's connections under the query key [integrations], read with the session's token;
// shared by the connection pages and the widget settings forms.
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../app/runtimeConfig";

export const INTEGRATIONS_KEY = ["integrations"] as const;

/** Runs only while there is a token. */
export function useIntegrationsQuery(token: string | null) {
  return useQuery({
    queryKey: INTEGRATIONS_KEY,
    queryFn: () => coreApi.listIntegrations(token ?? ""),
    enabled: Boolean(token),
  });
}
