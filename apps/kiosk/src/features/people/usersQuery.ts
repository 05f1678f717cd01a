// The family's persons: the one query every page that lists or names them reads.
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";

/** The family's users (query [`users`]), only while a token exists. */
export function useUsers(token: string | null) {
  return useQuery({
    queryKey: queryKeys.users(),
    queryFn: () => coreApi.listUsers(token ?? ""),
    enabled: Boolean(token),
  });
}
