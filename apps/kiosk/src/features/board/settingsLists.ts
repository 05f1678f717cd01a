// The lists the settings dialog offers, fetched by a board only while it is edited: the saved
// weather places, the board's calendars and timetables, and the family's people.
import type { Calendar, DashboardScope, TimetableSummary } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";

/** Active calendars: the family calendars on the family board, those the person may see on theirs. */
export function calendarsForScope(calendars: readonly Calendar[], scope: DashboardScope): Calendar[] {
  return calendars.filter(
    (c) =>
      c.active &&
      (scope.type === "FAMILY" ? c.isFamilyCalendar : c.access.some((a) => a.userId === scope.userId && a.canView)),
  );
}

/** Active timetables: all of them on the family board, the person's own on theirs. */
export function timetablesForScope(list: readonly TimetableSummary[], scope: DashboardScope): TimetableSummary[] {
  return list.filter((t) => t.timetable.active && (scope.type === "FAMILY" || t.timetable.personId === scope.userId));
}

export function useSettingsLists(scope: DashboardScope, enabled: boolean) {
  const personal = scope.type === "USER" ? scope.userId : null;
  const locations = useQuery({
    queryKey: queryKeys.weatherLocations(),
    queryFn: () => coreApi.listWeatherLocations(),
    enabled,
  });
  const calendars = useQuery({ queryKey: queryKeys.calendars(), queryFn: () => coreApi.listCalendars(), enabled });
  const profiles = useQuery({ queryKey: queryKeys.profiles(), queryFn: () => coreApi.listProfiles(), enabled });
  const owners = personal ? [personal] : (profiles.data ?? []).map((p) => p.id);
  const timetables = useQuery({
    queryKey: queryKeys.boardTimetables(personal ?? "family", owners),
    queryFn: async () => (await Promise.all(owners.map((userId) => coreApi.listTimetables({ userId })))).flat(),
    enabled: enabled && (personal !== null || profiles.isSuccess),
  });
  return {
    locations: locations.data ?? [],
    calendars: calendarsForScope(calendars.data ?? [], scope),
    timetables: timetablesForScope(timetables.data ?? [], scope),
    users: profiles.data ?? [],
  };
}
