// The drawn parts of the parent area's timetable editor, each fed by the editor's state.
import { ArrowLeft, Download, Save } from "lucide-react";

import { coreErrorText } from "../../api/errors";
import { addDaysToDateKey } from "../../lib/dates";
import { Button, Card, ErrorLine, StaticField, TextField } from "../../ui";
import { DateField, SelectField } from "./fields";
import { LOAD_FAILED, saveErrorText } from "./messages";
import { Notice } from "./notices";
import type { ParentTimetableEditor } from "./useParentTimetableEditor";

type EditorProps = { state: ParentTimetableEditor };

export function EditorHead({ state, onBack }: EditorProps & { onBack: () => void }) {
  return (
    <div className="flex flex-col items-start gap-2">
      <Button variant="secondary" type="button" data-testid="timetable-discard-back-button" onClick={onBack}>
        <ArrowLeft size={20} aria-hidden />
        Zurück
      </Button>
      <h1 className="text-3xl font-black text-slate-950" data-testid="timetable-detail-heading">
        {state.planName.trim() ? state.planName : "Stundenplan"}
      </h1>
      <p className="text-lg text-slate-600" data-testid="timetable-detail-subtitle">
        {state.subtitle}
      </p>
    </div>
  );
}

/** Before an import into an existing plan: from when the new version applies. */
export function ImportVersionBanner({ state: { mode, importDraft, validFrom } }: EditorProps) {
  if (mode !== "import-draft" || !importDraft?.timetableId) return null;
  return (
    <Notice testId="timetable-import-version-banner">
      {`Import legt eine neue Version ab ${validFrom || "-"} an; die vorige Version endet am ${
        validFrom ? addDaysToDateKey(validFrom, -1) : "-"
      } und bleibt bis dahin gültig.`}
    </Notice>
  );
}

export function EditorDatesCard({ state }: EditorProps) {
  const { mode, copy } = state;
  return (
    <Card className="grid grid-cols-1 gap-5 md:grid-cols-2">
      {mode === "edit" ? (
        <>
          <TextField
            label="Anzeigename"
            hint="Name des Stundenplans, sichtbar in Liste und Widget."
            testId="timetable-plan-name-input"
            value={state.planName}
            onChange={state.setPlanName}
          />
          <StaticField
            label="Person"
            hint="Die Person eines Plans ist nach dem Anlegen nicht änderbar."
            testId="timetable-plan-person-static"
          >
            {state.personName || "-"}
          </StaticField>
        </>
      ) : null}
      {copy ? (
        <SelectField
          label="Version kopieren"
          hint="Vorlagenversion, deren Einträge in den Editor übernommen werden."
          testId="timetable-copy-source-version"
          value={state.copySource?.validFrom ?? ""}
          onChange={state.setCopySourceDate}
          options={state.versions.map((v) => ({ key: v.id, value: v.validFrom, label: `Gültig ab ${v.validFrom}` }))}
        />
      ) : null}
      {copy || (mode !== "edit" && !state.withoutDraft) ? (
        <DateField
          label="Gültig ab"
          hint="Pflichtfeld für die neue Stundenplan-Version."
          testId="timetable-valid-from-input"
          value={state.validFrom}
          onChange={state.setValidFrom}
        />
      ) : null}
      <div className="flex flex-col gap-1">
        <DateField
          label="Gültig bis"
          hint="Optional. Ohne Nachfolgeversion ist der Stundenplan danach nicht mehr aktiv."
          testId="timetable-valid-to-input"
          value={state.validTo}
          onChange={state.setValidTo}
        />
        <ErrorLine
          testId="timetable-valid-to-error"
          message={state.rangeOk ? null : "Gültig bis darf nicht vor Gültig ab liegen."}
        />
      </div>
    </Card>
  );
}

export function EditorGridCard({ state: { editor, detail, mode, timetableId } }: EditorProps) {
  return (
    <Card className="flex flex-col gap-4">
      {editor.renderSaturdaySwitch()}
      {detail.isPending && mode === "edit" && timetableId ? (
        <p className="text-slate-500">Stundenplan wird geladen.</p>
      ) : null}
      <ErrorLine message={detail.isError ? coreErrorText(detail.error, LOAD_FAILED) : null} />
      {editor.renderGrid({ editable: true })}
    </Card>
  );
}

export function EditorActions({ state }: EditorProps) {
  const { mode, save } = state;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-4">
        {mode === "edit" || mode === "create-draft" ? (
          <Button
            variant="secondary"
            type="button"
            data-testid="timetable-export-csv-button"
            disabled={!state.currentVersion || mode !== "edit"}
            onClick={() => void state.exportCsv()}
          >
            <Download size={20} aria-hidden />
            CSV Export
          </Button>
        ) : (
          <span />
        )}
        <Button
          type="button"
          data-testid="timetable-save-button"
          disabled={!state.canSave}
          onClick={() => save.mutate()}
        >
          <Save size={20} aria-hidden />
          Speichern
        </Button>
      </div>
      {save.isError ? (
        <p className="text-right font-semibold text-red-600" data-testid="timetable-save-error" role="alert">
          {saveErrorText(save.error)}
        </p>
      ) : null}
    </div>
  );
}
