// The family's profiles, to name the people a task is offered to; fetched again on every mount.
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";

export function useProfiles() {
  return useQuery({ queryKey: queryKeys.profiles(), queryFn: () => coreApi.listProfiles(), refetchOnMount: "always" });
}
