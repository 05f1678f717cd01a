// The family's persons for the people pages, and the look of their back links.
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";

export function useUsers(token: string) {
  return useQuery({ queryKey: queryKeys.users(), queryFn: () => coreApi.listUsers(token) });
}

export const backLinkClass =
  "inline-flex min-h-12 items-center gap-2 rounded-2xl bg-slate-100 px-4 font-semibold text-slate-950 hover:bg-slate-200";
