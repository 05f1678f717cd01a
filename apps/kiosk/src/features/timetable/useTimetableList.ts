// The data of the parent area's timetable list: every family member's plans, with delete and
// reactivate, and the version import a plan's card starts.
import type { TimetableSummary } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { addDaysToDateKey, toDateKey } from "../../lib/dates";
import { IMPORT_SETUP_KEY, importSetup, type TimetableImportSetup, writeDraft } from "./drafts";

/** Active plans first, then by person name. */
export function sortTimetableSummaries(list: readonly TimetableSummary[]): TimetableSummary[] {
  return [...list].sort(
    (a, b) => Number(b.timetable.active) - Number(a.timetable.active) || a.personName.localeCompare(b.personName),
  );
}

/** Stores the import setup and opens the import page with it. */
export function useStartImport() {
  const navigate = useNavigate();
  return (setup: TimetableImportSetup) => {
    writeDraft(IMPORT_SETUP_KEY, setup);
    void navigate("/parent/timetables/import", { state: setup });
  };
}

export function useTimetableList(token: string) {
  const queryClient = useQueryClient();
  const startImport = useStartImport();
  const today = toDateKey();

  const profiles = useQuery({ queryKey: queryKeys.profiles(), queryFn: () => coreApi.listProfiles() });
  const profileIds = profiles.data?.map((p) => p.id) ?? [];
  const timetables = useQuery({
    queryKey: queryKeys.adminTimetables(today, profileIds),
    queryFn: async () =>
      (await Promise.all(profileIds.map((id) => coreApi.listTimetables({ userId: id, date: today })))).flat(),
    enabled: profiles.isSuccess,
  });

  const invalidate = () => queryClient.invalidateQueries({ queryKey: queryKeys.timetables() });
  const remove = useMutation({ mutationFn: (id: string) => coreApi.deleteTimetable(id, token), onSuccess: invalidate });
  const reactivate = useMutation({
    mutationFn: (id: string) => coreApi.updateTimetable(id, { active: true }, token),
    onSuccess: invalidate,
  });

  /** A new version of the plan from a CSV file, proposed from tomorrow. */
  const importVersion = (summary: TimetableSummary) => {
    const t = summary.timetable;
    startImport(importSetup(t.personId, summary.personName, t.name, addDaysToDateKey(today, 1), t.id));
  };

  const sorted = sortTimetableSummaries(timetables.data ?? []);
  return {
    profiles: profiles.data ?? [],
    error: profiles.isError || timetables.isError ? (profiles.error ?? timetables.error) : null,
    loading: timetables.isPending && profiles.isSuccess && profileIds.length > 0,
    empty: timetables.isSuccess && sorted.length === 0,
    active: sorted.filter((s) => s.timetable.active),
    inactive: sorted.filter((s) => !s.timetable.active),
    remove,
    reactivate,
    importVersion,
  };
}
