// The drawn parts of the CSV import page: its heading, the target of the import, the CSV inputs
// and the core's check result with a preview of the entries.
import type { TimetableCsvPreview } from "@pellora/contracts";

import { coreErrorText } from "../../api/errors";
import { BackLink, Card, ErrorLine, Field } from "../../ui";
import type { TimetableImportSetup } from "./drafts";
import { draftToGridEntry } from "./editing";
import { TimetableGrid } from "./TimetableGrid";
import type { CsvPreviewState } from "./useCsvPreview";

export const CSV_COLUMNS_HINT = "weekday,period,start_time,end_time,subject,room,teacher,note";

/** The previewed entries in the grid's shape. */
const previewGridEntries = (preview: TimetableCsvPreview) =>
  preview.entries.map((e, i) => draftToGridEntry({ ...e, clientId: `import-${i}` }));

export function ImportHeading() {
  return (
    <div>
      <BackLink to="/parent/timetables" quiet />
      <h1 className="mt-2 text-3xl font-black text-slate-950" data-testid="timetable-import-heading">
        Stundenplan importieren
      </h1>
    </div>
  );
}

function Fact({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div>
      <dt className="text-sm font-semibold uppercase tracking-wide text-slate-500">{label}</dt>
      <dd className="text-lg font-semibold text-slate-950" data-testid={testId}>
        {value}
      </dd>
    </div>
  );
}

export function ImportTargetCard({ setup }: { setup: TimetableImportSetup }) {
  return (
    <Card className="flex flex-col gap-4">
      <p
        className={`text-lg font-semibold ${setup.timetableId ? "text-amber-700" : "text-slate-900"}`}
        data-testid="timetable-import-target-mode"
      >
        {setup.timetableId ? `Bestehender Stundenplan: ${setup.name} (${setup.personName})` : "Neuer Stundenplan"}
      </p>
      <dl className="grid grid-cols-1 gap-4 sm:grid-cols-3">
        <Fact label="Zugewiesene Person" value={setup.personName} testId="timetable-import-target-person" />
        <Fact label="Stundenplan Anzeigename" value={setup.name} testId="timetable-import-target-name" />
        <Fact label="Gültig ab" value={setup.validFrom} testId="timetable-import-target-valid-from" />
      </dl>
    </Card>
  );
}

export function CsvInputs({ state }: { state: CsvPreviewState }) {
  return (
    <>
      <Field label="CSV Datei">
        {(ids) => (
          <input
            {...ids}
            type="file"
            accept=".csv,text/csv"
            data-testid="timetable-import-file-input"
            className="min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 py-2 text-lg file:mr-4 file:min-h-10 file:rounded-lg file:border-0 file:bg-slate-100 file:px-4 file:font-semibold"
            onChange={(e) => {
              const file = e.target.files?.[0];
              if (file) void state.readFile(file);
            }}
          />
        )}
      </Field>
      <ErrorLine message={state.fileError} />
      <Field label="CSV Text">
        {(ids) => (
          <textarea
            {...ids}
            data-testid="timetable-import-csv-textarea"
            placeholder={CSV_COLUMNS_HINT}
            rows={8}
            spellCheck={false}
            className="w-full rounded-xl border border-slate-300 bg-white p-3 font-mono text-base text-slate-950 focus:border-sky-600 focus:outline-none"
            value={state.csv}
            onChange={(e) => state.setCsv(e.target.value)}
          />
        )}
      </Field>
    </>
  );
}

export function PreviewResults({ state: { preview, shown, resultsRef } }: { state: CsvPreviewState }) {
  return (
    <>
      <div ref={resultsRef} className="scroll-mt-4" />
      <ErrorLine
        testId="timetable-import-error"
        message={preview.isError ? coreErrorText(preview.error, "Die Vorschau konnte nicht erstellt werden.") : null}
      />
      {shown ? (
        <div className="flex flex-col gap-1" aria-live="polite">
          <p className="text-lg font-semibold text-slate-900" data-testid="timetable-import-summary">
            {`${shown.summary.entryCount} Einträge, ${shown.summary.dayCount} Tage, ${shown.summary.subjectCount} Fächer.`}
          </p>
          {shown.summary.errors.map((text, i) => (
            <p key={`e${i}`} className="font-semibold text-red-600" data-testid="timetable-import-error">
              {text}
            </p>
          ))}
          {shown.summary.warnings.map((text, i) => (
            <p key={`w${i}`} className="text-amber-700" data-testid="timetable-import-warning">
              {text}
            </p>
          ))}
        </div>
      ) : null}
      {shown && shown.entries.length > 0 ? (
        <div className="flex flex-col gap-2" data-testid="timetable-import-preview">
          <h2 className="text-lg font-bold text-slate-900">Vorschau</h2>
          <TimetableGrid
            entries={previewGridEntries(shown)}
            showSaturday={shown.entries.some((e) => e.weekday === "SATURDAY")}
          />
        </div>
      ) : null}
    </>
  );
}
