// The state of the parent area's timetable editor: the hand-over drafts or the loaded plan, the
// dates and name being edited, the unsaved-changes test, and save, discard and CSV export.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { useLocation, useNavigate, useParams, useSearchParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { toDateKey } from "../../lib/dates";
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
import { useTimetableEditor } from "./useTimetableEditor";

/** The create or import draft the route hands over, read once per page. */
function useHandOverDrafts(mode: EditorMode) {
  const location = useLocation();
  const [createRead] = useState(() =>
    mode === "create-draft" ? readDraft(TimetableCreateDraft, CREATE_DRAFT_KEY, location.state) : null,
  );
  const [importRead] = useState(() =>
    mode === "import-draft" ? readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, location.state) : null,
  );
  return {
    createDraft: createRead?.value ?? null,
    importDraft: importRead?.value ?? null,
    draftNotice: createRead?.notice ?? importRead?.notice ?? null,
  };
}

/** The line under the heading: what the editor is about to store. */
export function editorSubtitle(input: {
  mode: EditorMode;
  copy: boolean;
  createDraft: TimetableCreateDraft | null;
  importDraft: TimetableImportDraft | null;
  currentValidFrom: string | undefined;
}): string {
  const { mode, createDraft, importDraft } = input;
  if (mode === "create-draft" && createDraft) return "Neuer Entwurf";
  if (mode === "import-draft" && importDraft)
    return importDraft.timetableId ? `Import in „${importDraft.name}“` : "Import-Entwurf";
  if (input.copy) return "Neue Version aus Kopie";
  return `Aktuelle Version seit ${input.currentValidFrom ?? "-"}`;
}

export function useParentTimetableEditor(mode: EditorMode, token: string) {
  const { timetableId = "" } = useParams();
  const [search] = useSearchParams();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const today = toDateKey();
  const copy = mode === "edit" && search.get("mode") === "copy" && timetableId !== "";
  const { createDraft, importDraft, draftNotice } = useHandOverDrafts(mode);

  const [copySourceDate, setCopySourceDate] = useState<string | null>(null);
  const [validFrom, setValidFrom] = useState(() =>
    copy ? "" : (importDraft?.validFrom ?? createDraft?.validFrom ?? today),
  );
  const [validTo, setValidTo] = useState("");
  const [planName, setPlanName] = useState("");
  const [snapshot, setSnapshot] = useState("");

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

  return {
    mode,
    copy,
    timetableId,
    importDraft,
    draftNotice,
    // On the create or import route without a usable draft there is nothing to edit: the page
    // looks like an empty edit page with only the end date.
    withoutDraft: mode !== "edit" && !createDraft && !importDraft,
    subtitle: editorSubtitle({ mode, copy, createDraft, importDraft, currentValidFrom: currentVersion?.validFrom }),
    detail,
    suggestions: suggestions.data,
    versions,
    copySource,
    setCopySourceDate,
    currentVersion,
    personName,
    validFrom,
    setValidFrom,
    validTo,
    setValidTo,
    rangeOk: rangeOk(rangeStart, validTo),
    planName,
    setPlanName,
    editor,
    unsaved,
    save,
    canSave,
    discard,
    exportCsv,
  };
}

export type ParentTimetableEditor = ReturnType<typeof useParentTimetableEditor>;
