// The state of a person's own timetable editor: the version that applies today, whether it may be
// edited, and the save, which asks for a sign-in first when the kiosk has no session.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { ScreenMessageError } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { toDateKey } from "../../lib/dates";
import { formatClock } from "../../lib/germanFormat";
import { useKioskSessionStore } from "../auth";
import { useParentAuth } from "../auth";
import { checkEntriesToSave, draftFromEntries, entriesToSave, syncTimetableEntries } from "./editing";
import { usePersonTimetable } from "./usePersonTimetable";
import { useTimetableEditor } from "./useTimetableEditor";

export const NO_VERSION = "Kein bearbeitbarer Stundenplan.";

export function useProfileTimetableEditor(personId: string) {
  const today = toDateKey();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const token = useKioskSessionStore((s) => s.sessionToken);
  const { query, canEdit: permitted, permissionsLoaded } = usePersonTimetable(personId, today);
  const suggestions = useQuery({
    queryKey: queryKeys.personTimetableSuggestions(personId),
    queryFn: () => coreApi.getTimetableSuggestions(token),
  });
  const effective = query.data;
  const editable = permitted && Boolean(effective?.version) && Boolean(effective?.timetable?.active);

  const editor = useTimetableEditor({ deriveBreaksOnInsert: false, showTimeError: false });
  const { reset } = editor;
  const loadedEntries = effective?.entries;
  useEffect(() => {
    if (loadedEntries) reset(draftFromEntries(loadedEntries));
  }, [loadedEntries, reset]);

  const [savedAt, setSavedAt] = useState<string | null>(null);
  const save = useMutation({
    mutationFn: async () => {
      const version = effective?.version;
      if (!version) throw new ScreenMessageError(NO_VERSION);
      const toStore = entriesToSave(editor.draft.rows, editor.draft.entries);
      checkEntriesToSave(editor.draft.rows, toStore);
      // The token as it is now: signing in just before the save gives one.
      const current = useKioskSessionStore.getState().sessionToken;
      await syncTimetableEntries(coreApi, version.id, effective.entries, toStore, current);
    },
    onSuccess: async () => {
      setSavedAt(formatClock(new Date().toISOString()));
      await queryClient.invalidateQueries({ queryKey: queryKeys.userTimetable(personId) });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboardLayout() });
      void navigate(`/profile/${encodeURIComponent(personId)}/timetable`, { replace: true });
    },
  });

  // Without a session the person signs in first (the core stores entries only for a session),
  // then the save goes ahead; a closed sign-in saves nothing.
  const { available: canSignIn, requestAuth } = useParentAuth();
  const startSave = async () => {
    if (!useKioskSessionStore.getState().sessionToken && canSignIn) {
      if (!(await requestAuth({ targetUserId: personId }))) return;
    }
    save.mutate();
  };

  return { query, effective, permitted, permissionsLoaded, editable, editor, suggestions, savedAt, save, startSave };
}
