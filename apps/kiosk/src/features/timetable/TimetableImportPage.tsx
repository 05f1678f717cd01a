// CSV import of a timetable: the core checks the text and previews its entries; nothing is
// stored until the editor saves.
import { Check, Upload } from "lucide-react";
import { useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { Button, Card } from "../../ui";
import { WithParentSession } from "../parents";
import { IMPORT_DRAFT_KEY, IMPORT_SETUP_KEY, importDraft, readDraft, TimetableImportSetup, writeDraft } from "./drafts";
import { CsvInputs, ImportHeading, ImportTargetCard, PreviewResults } from "./ImportParts";
import { DraftNotice } from "./notices";
import { type CsvPreviewState, useCsvPreview } from "./useCsvPreview";

export function TimetableImportPage() {
  return <WithParentSession>{(token) => <ImportBody token={token} />}</WithParentSession>;
}

function ImportBody({ token }: { token: string }) {
  const location = useLocation();
  const [setupRead] = useState(() => readDraft(TimetableImportSetup, IMPORT_SETUP_KEY, location.state));
  const setup = setupRead.value;
  const state = useCsvPreview(token);

  if (!setup) {
    return (
      <main className="mx-auto flex max-w-4xl flex-col gap-5 p-6">
        <ImportHeading />
        <DraftNotice notice={setupRead.notice} />
        <Card>
          <p className="text-lg text-slate-700">
            Bitte starte den Import über das Neu-Formular der Stundenplan-Übersicht.
          </p>
        </Card>
      </main>
    );
  }
  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-5 p-6" data-testid="timetable-import-page">
      <ImportHeading />
      <ImportTargetCard setup={setup} />
      <Card className="flex flex-col gap-4">
        <CsvInputs state={state} />
        <ImportButtons setup={setup} state={state} />
        <PreviewResults state={state} />
      </Card>
    </main>
  );
}

function ImportButtons({ setup, state }: { setup: TimetableImportSetup; state: CsvPreviewState }) {
  const navigate = useNavigate();
  const { csv, preview, lastGood } = state;
  const hasTarget = Boolean(setup.timetableId) || (setup.personId !== "" && setup.name.trim() !== "");
  const canContinue = state.clean && hasTarget && setup.validFrom !== "";

  const continueToEditor = () => {
    if (!lastGood) return;
    const draft = importDraft(setup, lastGood.entries);
    writeDraft(IMPORT_DRAFT_KEY, draft);
    void navigate("/parent/timetables/import/edit", { state: draft });
  };

  return (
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
  );
}
