// The "Neu" card of the timetable list: person, name and start date of a new plan, created by
// hand or from a CSV import.
import type { Profile } from "@pellora/contracts";
import { Plus, Upload } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { toDateKey } from "../../lib/dates";
import { Button, Card, TextField } from "../../ui";
import { CREATE_DRAFT_KEY, createDraft, importSetup, writeDraft } from "./drafts";
import { DateField, SelectField } from "./fields";
import { useStartImport } from "./useTimetableList";

export function NewTimetableForm({ profiles }: { profiles: readonly Profile[] }) {
  const navigate = useNavigate();
  const startImport = useStartImport();
  const [personId, setPersonId] = useState<string | null>(null);
  const [name, setName] = useState("Schule");
  const [validFrom, setValidFrom] = useState(() => toDateKey());

  const chosen = profiles.find((p) => p.id === personId) ?? profiles[0] ?? null;
  const formReady = chosen !== null && name.trim() !== "" && validFrom !== "";

  const startCreate = () => {
    if (!chosen) return;
    const draft = createDraft(chosen.id, chosen.displayName, name.trim(), validFrom);
    writeDraft(CREATE_DRAFT_KEY, draft);
    void navigate("/parent/timetables/new", { state: draft });
  };
  const startNewImport = () => {
    if (chosen) startImport(importSetup(chosen.id, chosen.displayName, name.trim(), validFrom));
  };

  return (
    <Card className="flex flex-col gap-4">
      <h2 className="text-xl font-bold">Neu</h2>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <SelectField
          label="Zugewiesene Person"
          testId="timetable-person-select"
          value={chosen?.id ?? ""}
          onChange={setPersonId}
          options={profiles.map((p) => ({ key: p.id, value: p.id, label: p.displayName }))}
        />
        <TextField label="Stundenplan Anzeigename" testId="timetable-name-input" value={name} onChange={setName} />
        <DateField label="Gültig ab" testId="timetable-valid-from-input" value={validFrom} onChange={setValidFrom} />
      </div>
      <div className="flex flex-wrap justify-end gap-3">
        <Button
          variant="secondary"
          type="button"
          data-testid="timetable-import-button"
          disabled={!formReady}
          onClick={startNewImport}
        >
          <Upload size={20} aria-hidden />
          Import
        </Button>
        <Button type="button" data-testid="timetable-create-button" disabled={!formReady} onClick={startCreate}>
          <Plus size={20} aria-hidden />
          Erstellen
        </Button>
      </div>
    </Card>
  );
}
