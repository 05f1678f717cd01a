// What a person's page loads: their dashboard, the family's idle time, the family's zone (for the
// turn of the day) and whether they have a timetable.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { coreApi } from "../../api/core";
import { PelloraApiError } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { msUntilNextMidnight } from "../../lib/dates";
import { DEFAULT_PROFILE_TIMEOUT_SECONDS } from "./profileRules";

/** The family's idle time for profile pages, when its settings give a whole number of at least 1. */
function profileTimeoutOf(data: unknown): number {
  const summary = (data as { summary?: { profileTimeoutSeconds?: unknown } } | undefined)?.summary;
  const seconds = summary?.profileTimeoutSeconds;
  return typeof seconds === "number" && Number.isInteger(seconds) && seconds >= 1
    ? seconds
    : DEFAULT_PROFILE_TIMEOUT_SECONDS;
}

export function useProfileData(id: string) {
  const queryClient = useQueryClient();
  const dashboard = useQuery({
    queryKey: queryKeys.userDashboard(id),
    queryFn: () => coreApi.personalDashboard(id),
    enabled: id !== "",
    retry: false,
  });
  const familySettings = useQuery({
    queryKey: queryKeys.familySettings(),
    queryFn: () => coreApi.familyDashboard(),
    retry: false,
    staleTime: 600_000,
  });
  const setup = useQuery({ queryKey: queryKeys.setup(), queryFn: () => coreApi.setupStatus() });
  const timetables = useQuery({
    queryKey: queryKeys.profileTimetables(id),
    queryFn: () => coreApi.listTimetables({ userId: id }),
    enabled: id !== "",
    retry: false,
  });

  // Midnight turns the page over to the next day.
  const zone = setup.data?.family?.timezone;
  useEffect(() => {
    if (!dashboard.data || !zone) return;
    const timer = setTimeout(
      () => void queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() }),
      msUntilNextMidnight(new Date(), zone),
    );
    return () => clearTimeout(timer);
  }, [dashboard.data, zone, queryClient]);

  return {
    dashboard,
    user: dashboard.data?.user,
    missing: dashboard.error instanceof PelloraApiError && dashboard.error.status === 404,
    idleSeconds: profileTimeoutOf(familySettings.data),
    hasTimetable: (timetables.data ?? []).some((t) => t.timetable.active),
  };
}
