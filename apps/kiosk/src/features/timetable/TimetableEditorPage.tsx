// The parent area's timetable editor: edit today's version, copy a version, or finish a new
// timetable or a CSV import before anything is stored.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Download, Save } from "lucide-react";
import { useMemo, useState } from "react";
import { useLocation, useNavigate, useParams, useSearchParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { addDaysToDateKey, toDateKey } from "../../lib/dates";
import { Button, Card, ConfirmDialog, Field, fieldClass, StaticField } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { downloadCsv } from "./download";
import {
  CREATE_DRAFT_KEY,
  IMPORT_DRAFT_KEY,
  readDraft,
  removeDrafts,
  TimetableCreateDraft,
  TimetableImportDraft,
} from "./drafts";
import { draftFromDraftEntries, draftFromEntries, type TimetableDraft } from "./editing";
import { currentVersionOf, type EditorMode, editorSnapshot, rangeOk, saveTimetableEditor } from "./editorSave";
import { saveErrorText } from "./messages";
import { useTimetableEditor } from "./useTimetableEditor";

export interface TimetableEditorPageProps {
  mode?: EditorMode;
}

/** One fresh editor per address, so a save that moves to another address starts clean. */
export function TimetableEditorPage({ mode = "edit" }: TimetableEditorPageProps) {
  const location = useLocation();
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <EditorBody key={`${location.pathname}?${location.search}`} mode={mode} token={token} />;
}

function EditorBody({ mode, token }: { mode: EditorMode; token: string }) {
  const { timetableId = "" } = useParams();
  const [search] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const today = toDateKey();
  const copy = mode === "edit" && search.get("mode") === "copy" && timetableId !== "";

  const [createRead] = useState(() =>
    mode === "create-draft" ? readDraft(TimetableCreateDraft, CREATE_DRAFT_KEY, location.state) : null,
  );
  const [importRead] = useState(() =>
    mode === "import-draft" ? readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, location.state) : null,
  );
  const createDraft = createRead?.value ?? null;
  const importDraft = importRead?.value ?? null;
  const draftNotice = createRead?.notice ?? importRead?.notice ?? null;

  const [copySourceDate, setCopySourceDate] = useState<string | null>(null);
  const [validFrom, setValidFrom] = useState(() =>
    copy ? "" : (importDraft?.validFrom ?? createDraft?.validFrom ?? today),
  );
  const [validTo, setValidTo] = useState("");
  const [planName, setPlanName] = useState("");
  const [snapshot, setSnapshot] = useState("");
  const [discardOpen, setDiscardOpen] = useState(false);

  const detailDate = copy && copySourceDate ? copySourceDate : today;
  const detail = useQuery({
    queryKey: queryKeys.timetableOn(timetableId, detailDate),
    queryFn: () => coreApi.getTimetable(timetableId, detailDate),
    enabled: timetableId !== "" && mode === "edit",
  });
  const suggestions = useQuery({
    queryKey: queryKeys.parentTimetableSuggestions(),
    queryFn: () => coreApi.getTimetableSuggestions(token),
  });
  const profiles = useQuery({ queryKey: queryKeys.profiles(), queryFn: () => coreApi.listProfiles() });

  const versions = useMemo(() => detail.data?.versions ?? [], [detail.data]);
  const currentVersion = currentVersionOf(versions, today);
  const copySource = versions.find((v) => v.validFrom === copySourceDate) ?? currentVersion;
  const personName = profiles.data?.find((p) => p.id === detail.data?.timetable.personId)?.displayName ?? "";
  const rangeStart = copy || mode !== "edit" ? validFrom : (currentVersion?.validFrom ?? validFrom);

  const editor = useTimetableEditor({ deriveBreaksOnInsert: true, showTimeError: true });
  const { reset } = editor;

  // Loading: the draft, dates and name start from the create draft, the import draft or the
  // loaded version (a refetch with equal data keeps the same object and so the draft), and the
  // snapshot remembers that state. Done while rendering, so no half-loaded page is ever drawn.
  const source = mode === "create-draft" ? createDraft : mode === "import-draft" ? importDraft : (detail.data ?? null);
  const [loadedSource, setLoadedSource] = useState<unknown>(null);
  if (source !== null && source !== loadedSource) {
    setLoadedSource(source);
    const load = (draft: TimetableDraft, from: string | null, to: string, name: string) => {
      reset(draft);
      if (from !== null) setValidFrom(from);
      setValidTo(to);
      setPlanName(name);
      setSnapshot(editorSnapshot(draft.rows, draft.entries, to, name));
    };
    if (mode === "create-draft" && createDraft) {
      load({ rows: [], entries: [] }, createDraft.validFrom, "", createDraft.name);
    } else if (mode === "import-draft" && importDraft) {
      const entries = importDraft.entries.map((e, i) => ({ ...e, clientId: `import-${i}`, position: e.position ?? 0 }));
      load(draftFromDraftEntries(entries), importDraft.validFrom, "", importDraft.name);
    } else if (detail.data) {
      load(
        draftFromEntries(detail.data.entries),
        copy ? null : (currentVersion?.validFrom ?? today),
        copy ? "" : (currentVersion?.validTo ?? ""),
        detail.data.timetable.name,
      );
    }
  }

  const loaded = mode !== "edit" ? Boolean(createDraft ?? importDraft) : detail.isSuccess;
  const unsaved = loaded && editorSnapshot(editor.draft.rows, editor.draft.entries, validTo, planName) !== snapshot;

  const save = useMutation({
    mutationFn: () =>
      saveTimetableEditor(coreApi, {
        mode,
        copy,
        token,
        timetableId: timetableId || undefined,
        createDraft,
        importDraft,
        detail: detail.data ?? null,
        currentVersion,
        rows: editor.draft.rows,
        entries: editor.draft.entries,
        validFrom,
        validTo,
        planName,
      }),
    onSuccess: async (resultId) => {
      removeDrafts(IMPORT_DRAFT_KEY, CREATE_DRAFT_KEY);
      await queryClient.invalidateQueries({ queryKey: queryKeys.timetableSuggestions() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.timetable(resultId) });
      await queryClient.invalidateQueries({ queryKey: queryKeys.timetable(timetableId) });
      await queryClient.invalidateQueries({ queryKey: queryKeys.timetables() });
      void navigate(`/parent/timetables/${encodeURIComponent(resultId)}`);
    },
  });

  const hasTarget =
    mode === "import-draft"
      ? Boolean(importDraft?.timetableId) || Boolean(importDraft?.personId && importDraft?.name)
      : mode === "create-draft"
        ? Boolean(createDraft?.personId && createDraft?.name)
        : true;
  const canSave =
    rangeOk(rangeStart, validTo) &&
    planName.trim() !== "" &&
    !save.isPending &&
    hasTarget &&
    (mode === "edit" && !copy ? true : validFrom !== "");

  const discard = () => {
    removeDrafts(IMPORT_DRAFT_KEY, CREATE_DRAFT_KEY);
    void navigate("/parent/timetables");
  };

  const exportCsv = async () => {
    if (!currentVersion || !timetableId) return;
    try {
      downloadCsv(await coreApi.exportTimetableCsv(timetableId, currentVersion.id, token), "stundenplan.csv");
    } catch {
      // A failed export shows nothing; the button stays for another try.
    }
  };

  // On the create or import route without a usable draft there is nothing to edit: the page
  // looks like an empty edit page with only the end date.
  const withoutDraft = mode !== "edit" && !createDraft && !importDraft;
  let subtitle: string;
  if (mode === "create-draft" && createDraft) subtitle = "Neuer Entwurf";
  else if (mode === "import-draft" && importDraft)
    subtitle = importDraft.timetableId ? `Import in „${importDraft.name}“` : "Import-Entwurf";
  else if (copy) subtitle = "Neue Version aus Kopie";
  else subtitle = `Aktuelle Version seit ${currentVersion?.validFrom ?? "-"}`;

  return (
    <main
      className="mx-auto flex max-w-7xl flex-col gap-5 p-6"
      data-testid="timetable-editor"
      data-mode={copy ? "copy" : mode}
    >
      <div className="flex flex-col items-start gap-2">
        <Button
          variant="secondary"
          type="button"
          data-testid="timetable-discard-back-button"
          onClick={() => (unsaved ? setDiscardOpen(true) : discard())}
        >
          <ArrowLeft size={20} aria-hidden />
          Zurück
        </Button>
        <h1 className="text-3xl font-black text-slate-950" data-testid="timetable-detail-heading">
          {planName.trim() ? planName : "Stundenplan"}
        </h1>
        <p className="text-lg text-slate-600" data-testid="timetable-detail-subtitle">
          {subtitle}
        </p>
      </div>

      {draftNotice ? (
        <p
          className="rounded-2xl border border-amber-300 bg-amber-50 px-4 py-3 font-semibold text-amber-800"
          role="status"
          data-testid="timetable-draft-notice"
        >
          {draftNotice}
        </p>
      ) : null}

      {mode === "import-draft" && importDraft?.timetableId ? (
        <p
          className="rounded-2xl border border-amber-300 bg-amber-50 px-4 py-3 font-semibold text-amber-800"
          data-testid="timetable-import-version-banner"
        >
          {`Import legt eine neue Version ab ${validFrom || "-"} an; die vorige Version endet am ${
            validFrom ? addDaysToDateKey(validFrom, -1) : "-"
          } und bleibt bis dahin gültig.`}
        </p>
      ) : null}

      <Card className="grid grid-cols-1 gap-5 md:grid-cols-2">
        {mode === "edit" ? (
          <>
            <Field label="Anzeigename" hint="Name des Stundenplans, sichtbar in Liste und Widget.">
              {(ids) => (
                <input
                  {...ids}
                  className={fieldClass}
                  data-testid="timetable-plan-name-input"
                  value={planName}
                  onChange={(e) => setPlanName(e.target.value)}
                />
              )}
            </Field>
            <StaticField
              label="Person"
              hint="Die Person eines Plans ist nach dem Anlegen nicht änderbar."
              testId="timetable-plan-person-static"
            >
              {personName || "-"}
            </StaticField>
          </>
        ) : null}
        {copy ? (
          <Field label="Version kopieren" hint="Vorlagenversion, deren Einträge in den Editor übernommen werden.">
            {(ids) => (
              <select
                {...ids}
                className={fieldClass}
                data-testid="timetable-copy-source-version"
                value={copySource?.validFrom ?? ""}
                onChange={(e) => setCopySourceDate(e.target.value)}
              >
                {versions.map((v) => (
                  <option key={v.id} value={v.validFrom}>
                    {`Gültig ab ${v.validFrom}`}
                  </option>
                ))}
              </select>
            )}
          </Field>
        ) : null}
        {copy || (mode !== "edit" && !withoutDraft) ? (
          <Field label="Gültig ab" hint="Pflichtfeld für die neue Stundenplan-Version.">
            {(ids) => (
              <input
                {...ids}
                type="date"
                className={fieldClass}
                data-testid="timetable-valid-from-input"
                value={validFrom}
                onChange={(e) => setValidFrom(e.target.value)}
              />
            )}
          </Field>
        ) : null}
        <div className="flex flex-col gap-1">
          <Field label="Gültig bis" hint="Optional. Ohne Nachfolgeversion ist der Stundenplan danach nicht mehr aktiv.">
            {(ids) => (
              <input
                {...ids}
                type="date"
                className={fieldClass}
                data-testid="timetable-valid-to-input"
                value={validTo}
                onChange={(e) => setValidTo(e.target.value)}
              />
            )}
          </Field>
          {!rangeOk(rangeStart, validTo) ? (
            <p className="font-semibold text-red-600" data-testid="timetable-valid-to-error" role="alert">
              Gültig bis darf nicht vor Gültig ab liegen.
            </p>
          ) : null}
        </div>
      </Card>

      <Card className="flex flex-col gap-4">
        {editor.renderSaturdaySwitch()}
        {detail.isPending && mode === "edit" && timetableId ? (
          <p className="text-slate-500">Stundenplan wird geladen.</p>
        ) : null}
        {detail.isError ? (
          <p className="font-semibold text-red-600" role="alert">
            {saveErrorText(detail.error)}
          </p>
        ) : null}
        {editor.renderGrid({ editable: true })}
      </Card>

      <div className="flex flex-col gap-2">
        <div className="flex items-center justify-between gap-4">
          {mode === "edit" || mode === "create-draft" ? (
            <Button
              variant="secondary"
              type="button"
              data-testid="timetable-export-csv-button"
              disabled={!currentVersion || mode !== "edit"}
              onClick={() => void exportCsv()}
            >
              <Download size={20} aria-hidden />
              CSV Export
            </Button>
          ) : (
            <span />
          )}
          <Button type="button" data-testid="timetable-save-button" disabled={!canSave} onClick={() => save.mutate()}>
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

      {editor.renderCellDialog(suggestions.data)}

      <ConfirmDialog
        isOpen={discardOpen}
        title="Entwurf verwerfen?"
        message="Deine Änderungen an diesem Stundenplan sind noch nicht gespeichert."
        confirmLabel="Verwerfen"
        cancelLabel="Abbrechen"
        variant="danger"
        onConfirm={() => {
          setDiscardOpen(false);
          discard();
        }}
        onCancel={() => setDiscardOpen(false)}
      />
    </main>
  );
}
