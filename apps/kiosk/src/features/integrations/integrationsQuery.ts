// The family's connections under the query key [integrations], read with the session's token;
// shared by the connection pages and the widget settings forms.
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";

/** Runs only while there is a token. */
export function useIntegrationsQuery(token: string | null) {
  return useQuery({
    queryKey: queryKeys.integrations(),
    queryFn: () => coreApi.listIntegrations(token ?? ""),
    enabled: Boolean(token),
  });
}
