// A person's own timetable editor: the cells of the version that applies today.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Save } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate, useParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { toDateKey } from "../../lib/dates";
import { formatClock } from "../../lib/germanFormat";
import { BackLink, Button, Card } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { useParentAuth } from "../auth/parentAuthContext";
import { usePermissions } from "../auth/permissions";
import { checkEntriesToSave, draftFromEntries, entriesToSave, syncTimetableEntries } from "./editing";
import { errorText } from "./messages";
import { useTimetableEditor } from "./useTimetableEditor";

const NO_VERSION = "Kein bearbeitbarer Stundenplan.";

export function ProfileTimetableEditorPage() {
  const { personId = "" } = useParams();
  const today = toDateKey();
  const token = useKioskSessionStore((s) => s.sessionToken);
  const sessionUserId = useKioskSessionStore((s) => s.sessionUserId);
  const queryClient = useQueryClient();
  const navigate = useNavigate();

  const query = useQuery({
    queryKey: queryKeys.userTimetableOn(personId, today),
    queryFn: () => coreApi.getUserTimetable(personId, today, token ?? undefined),
    enabled: personId !== "",
    retry: false,
  });
  const suggestions = useQuery({
    queryKey: queryKeys.personTimetableSuggestions(personId),
    queryFn: () => coreApi.getTimetableSuggestions(token),
  });
  const person = usePermissions(personId || null);
  const sessionUser = usePermissions(token ? sessionUserId : null);

  const permitted =
    person.hasPermission("timetable.edit") || (Boolean(token) && sessionUser.hasPermission("admin.timetables"));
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
      if (!version) throw new Error(NO_VERSION);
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

  const permissionsLoaded = !person.isLoading && !sessionUser.isLoading;

  return (
    <main className="mx-auto flex max-w-7xl flex-col gap-5 p-6" data-testid="profile-timetable-editor">
      <div>
        <BackLink to={`/profile/${encodeURIComponent(personId)}/timetable`} quiet />
        <h1 className="mt-2 text-3xl font-black text-slate-950">Stundenplan bearbeiten</h1>
        {!permitted && permissionsLoaded ? (
          <p className="mt-2 font-semibold text-red-600" role="alert">
            Du darfst diesen Stundenplan nicht bearbeiten.
          </p>
        ) : null}
        {permitted && query.isSuccess && !effective?.version ? (
          <p className="mt-2 font-semibold text-amber-600">{NO_VERSION}</p>
        ) : null}
        {query.isError ? (
          <p className="mt-2 font-semibold text-red-600" role="alert">
            {errorText(query.error)}
          </p>
        ) : null}
      </div>

      <Card className="flex flex-col gap-4">
        {editor.renderSaturdaySwitch()}
        {query.isPending && personId ? <p className="text-slate-500">Stundenplan wird geladen.</p> : null}
        {editor.renderGrid({ editable, muted: effective ? !effective.active : false })}
      </Card>

      <div className="flex items-center justify-between gap-4">
        <div className="min-h-6">
          {savedAt ? <p className="text-slate-600">Gespeichert um {savedAt}</p> : null}
          {save.isError ? (
            <p className="font-semibold text-red-600" role="alert">
              {errorText(save.error)}
            </p>
          ) : null}
        </div>
        <Button type="button" disabled={!editable || save.isPending} onClick={() => void startSave()}>
          <Save size={20} aria-hidden />
          Speichern
        </Button>
      </div>

      {editor.renderCellDialog(suggestions.data)}
    </main>
  );
}
