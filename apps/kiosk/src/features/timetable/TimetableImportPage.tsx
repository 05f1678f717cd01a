// CSV import of a timetable: the core checks the text and previews its entries; nothing is
// stored until the editor saves.
import type { TimetableCsvPreview } from "@pellora/contracts";
import { useMutation } from "@tanstack/react-query";
import { Check, Upload } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { BackLink, Button, Card, Field } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { IMPORT_DRAFT_KEY, IMPORT_SETUP_KEY, importDraft, readDraft, TimetableImportSetup, writeDraft } from "./drafts";
import { draftToGridEntry } from "./editing";
import { errorText } from "./messages";
import { readCsvFile } from "./readCsvFile";
import { TimetableGrid } from "./TimetableGrid";

/** The previewed entries in the grid's shape. */
const previewGridEntries = (preview: TimetableCsvPreview) =>
  preview.entries.map((e, i) => draftToGridEntry({ ...e, clientId: `import-${i}` }));

export const CSV_COLUMNS_HINT = "weekday,period,start_time,end_time,subject,room,teacher,note";

export function TimetableImportPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <ImportBody token={token} />;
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

function ImportBody({ token }: { token: string }) {
  const location = useLocation();
  const navigate = useNavigate();
  const [setupRead] = useState(() => readDraft(TimetableImportSetup, IMPORT_SETUP_KEY, location.state));
  const setup = setupRead.value;
  const [csv, setCsv] = useState("");
  const [fileError, setFileError] = useState<string | null>(null);
  const [lastGood, setLastGood] = useState<TimetableCsvPreview | null>(null);

  const preview = useMutation({
    mutationFn: (text: string) => coreApi.previewTimetableCsv(text, token),
    onSuccess: (result) => setLastGood(result),
    onError: () => setLastGood(null),
  });
  // Each new check result comes into view, so its line numbers are seen without scrolling.
  const results = useRef<HTMLDivElement>(null);
  const outcome = preview.data ?? preview.error;
  useEffect(() => {
    if (outcome) results.current?.scrollIntoView?.({ block: "start", behavior: "smooth" });
  }, [outcome]);

  if (!setup) {
    return (
      <main className="mx-auto flex max-w-4xl flex-col gap-5 p-6">
        <div>
          <BackLink to="/parent/timetables" quiet />
          <h1 className="mt-2 text-3xl font-black text-slate-950" data-testid="timetable-import-heading">
            Stundenplan importieren
          </h1>
        </div>
        {setupRead.notice ? (
          <p
            className="rounded-2xl border border-amber-300 bg-amber-50 px-4 py-3 font-semibold text-amber-800"
            role="status"
            data-testid="timetable-draft-notice"
          >
            {setupRead.notice}
          </p>
        ) : null}
        <Card>
          <p className="text-lg text-slate-700">
            Bitte starte den Import über das Neu-Formular der Stundenplan-Übersicht.
          </p>
        </Card>
      </main>
    );
  }

  const hasTarget = Boolean(setup.timetableId) || (setup.personId !== "" && setup.name.trim() !== "");
  const previewClean = lastGood !== null && lastGood.summary.errors.length === 0 && !preview.isError;
  const canContinue = previewClean && hasTarget && setup.validFrom !== "";
  const shown = preview.isSuccess ? preview.data : null;

  const continueToEditor = () => {
    if (!lastGood) return;
    const draft = importDraft(setup, lastGood.entries);
    writeDraft(IMPORT_DRAFT_KEY, draft);
    void navigate("/parent/timetables/import/edit", { state: draft });
  };

  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-5 p-6" data-testid="timetable-import-page">
      <div>
        <BackLink to="/parent/timetables" quiet />
        <h1 className="mt-2 text-3xl font-black text-slate-950" data-testid="timetable-import-heading">
          Stundenplan importieren
        </h1>
      </div>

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

      <Card className="flex flex-col gap-4">
        <Field label="CSV Datei">
          {(ids) => (
            <input
              {...ids}
              type="file"
              accept=".csv,text/csv"
              data-testid="timetable-import-file-input"
              className="min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 py-2 text-lg file:mr-4 file:min-h-10 file:rounded-lg file:border-0 file:bg-slate-100 file:px-4 file:font-semibold"
              onChange={async (e) => {
                const file = e.target.files?.[0];
                if (!file) return;
                try {
                  setCsv(await readCsvFile(file));
                  setFileError(null);
                } catch (error) {
                  setFileError(`Die Datei konnte nicht gelesen werden: ${errorText(error)}`);
                }
              }}
            />
          )}
        </Field>
        {fileError ? (
          <p className="font-semibold text-red-600" role="alert">
            {fileError}
          </p>
        ) : null}
        <Field label="CSV Text">
          {(ids) => (
            <textarea
              {...ids}
              data-testid="timetable-import-csv-textarea"
              placeholder={CSV_COLUMNS_HINT}
              rows={8}
              spellCheck={false}
              className="w-full rounded-xl border border-slate-300 bg-white p-3 font-mono text-base text-slate-950 focus:border-sky-600 focus:outline-none"
              value={csv}
              onChange={(e) => setCsv(e.target.value)}
            />
          )}
        </Field>
        <div className="flex flex-wrap justify-end gap-3">
          <Button
            type="button"
            data-testid="timetable-import-validate-button"
            disabled={csv.trim() === "" || preview.isPending}
            onClick={() => preview.mutate(csv)}
          >
            <Check size={20} aria-hidden />
            Validieren
          </Button>
          <Button
            variant="secondary"
            type="button"
            data-testid="timetable-import-continue-button"
            disabled={!canContinue}
            onClick={continueToEditor}
          >
            <Upload size={20} aria-hidden />
            Weiter bearbeiten
          </Button>
        </div>

        <div ref={results} className="scroll-mt-4" />
        {preview.isError ? (
          <p className="font-semibold text-red-600" data-testid="timetable-import-error" role="alert">
            {errorText(preview.error)}
          </p>
        ) : null}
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
      </Card>
    </main>
  );
}
