// A person's timetable as it applies on a day, and whether the kiosk may edit it: with the
// person's own right, or a signed-in parent's right for every plan.
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "../auth";
import { usePermissions } from "../auth";
export function usePersonTimetable(personId: string, date: string) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const sessionUserId = useKioskSessionStore((s) => s.sessionUserId);
  const query = useQuery({
    queryKey: queryKeys.userTimetableOn(personId, date),
    queryFn: () => coreApi.getUserTimetable(personId, date, token ?? undefined),
    enabled: personId !== "",
    retry: false,
  });
  const person = usePermissions(personId || null);
  const sessionUser = usePermissions(token ? sessionUserId : null);
  return {
    query,
    canEdit:
      person.hasPermission("timetable.edit") || (Boolean(token) && sessionUser.hasPermission("admin.timetables")),
    permissionsLoaded: !person.isLoading && !sessionUser.isLoading,
  };
}
