// A person's own timetable editor: the cells of the version that applies today.
import { Save } from "lucide-react";
import { useParams } from "react-router";

import { coreErrorText } from "../../api/errors";
import { BackLink, Button, Card, ErrorLine } from "../../ui";
import { LOAD_FAILED, saveErrorText } from "./messages";
import { NO_VERSION, useProfileTimetableEditor } from "./useProfileTimetableEditor";

export function ProfileTimetableEditorPage() {
  const { personId = "" } = useParams();
  const { query, effective, permitted, permissionsLoaded, editable, editor, suggestions, savedAt, save, startSave } =
    useProfileTimetableEditor(personId);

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
            {coreErrorText(query.error, LOAD_FAILED)}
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
          <ErrorLine message={save.isError ? saveErrorText(save.error) : null} />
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
