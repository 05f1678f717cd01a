// What the parent timetable editor's save sends, mode by mode, and the snapshot that tells
// whether there are unsaved changes.
import type { TimetableDetail, TimetableVersion } from "@pellora/contracts";
import type { TimetableRow } from "@pellora/contracts";

import type { TimetableCreateDraft, TimetableImportDraft } from "./drafts";
import { entriesToSave, entryBody, type EntryWriter, syncTimetableEntries, type TimetableDraftEntry } from "./editing";

export type EditorMode = "edit" | "create-draft" | "import-draft";

/** The calls the save needs of the API client. */
export interface EditorSaveApi extends EntryWriter {
  createTimetable(
    input: { personId: string; name: string; validFrom: string },
    token: string,
  ): Promise<Pick<TimetableDetail, "timetable" | "versions">>;
  updateTimetable(id: string, patch: { name?: string }, token: string): Promise<unknown>;
  createTimetableVersion(id: string, validFrom: string, token: string): Promise<Pick<TimetableVersion, "id">>;
  updateTimetableVersion(
    id: string,
    versionId: string,
    patch: { validTo?: string | null },
    token: string,
  ): Promise<unknown>;
}

export interface EditorSaveInput {
  mode: EditorMode;
  copy: boolean;
  token: string | null;
  /** The route's timetable id (edit and copy). */
  timetableId?: string;
  createDraft: TimetableCreateDraft | null;
  importDraft: TimetableImportDraft | null;
  detail: Pick<TimetableDetail, "timetable" | "entries"> | null;
  currentVersion: Pick<TimetableVersion, "id"> | null;
  rows: readonly TimetableRow[];
  entries: readonly TimetableDraftEntry[];
  validFrom: string;
  validTo: string;
  planName: string;
}

/** First version that applies today, else the first listed, else none. */
export function currentVersionOf<V extends Pick<TimetableVersion, "validFrom" | "validTo">>(
  versions: readonly V[],
  today: string,
): V | null {
  return versions.find((v) => v.validFrom <= today && (!v.validTo || v.validTo >= today)) ?? versions[0] ?? null;
}

/** An end date passes when either date is empty or it is not before the start. */
export const rangeOk = (start: string, end: string): boolean => end === "" || start === "" || end >= start;

/** The text form of what the page would save, for the unsaved-changes test (start date left out). */
export function editorSnapshot(
  rows: readonly TimetableRow[],
  entries: readonly TimetableDraftEntry[],
  validTo: string,
  planName: string,
): string {
  return JSON.stringify({
    rows: rows.map((r) => ({
      type: r.type,
      periodNumber: r.periodNumber,
      startTime: r.startTime,
      endTime: r.endTime,
      position: r.position,
    })),
    entries: entries.map(entryBody).sort((a, b) => (a.position ?? 0) - (b.position ?? 0)),
    validTo,
    planName: planName.trim(),
  });
}

const fail = (code: string): never => {
  throw new Error(code);
};

async function createAll(api: EditorSaveApi, versionId: string, entries: TimetableDraftEntry[], token: string) {
  await Promise.all(entries.map((e) => api.createTimetableEntry(versionId, entryBody(e), token)));
}

async function createWithFirstVersion(
  api: EditorSaveApi,
  input: EditorSaveInput,
  token: string,
  personId: string,
  name: string,
  toStore: TimetableDraftEntry[],
): Promise<string> {
  const created = await api.createTimetable({ personId, name, validFrom: input.validFrom }, token);
  const version = created.versions[0] ?? fail("TIMETABLE_VERSION_MISSING");
  await createAll(api, version.id, toStore, token);
  if (input.validTo)
    await api.updateTimetableVersion(created.timetable.id, version.id, { validTo: input.validTo }, token);
  return created.timetable.id;
}

/** Saves the editor's state as its mode says; resolves with the timetable id to open next. */
export async function saveTimetableEditor(api: EditorSaveApi, input: EditorSaveInput): Promise<string> {
  const token = input.token || fail("PARENT_SESSION_MISSING");
  const toStore = entriesToSave(input.rows, input.entries);

  if (input.mode === "create-draft") {
    const draft = input.createDraft ?? fail("TIMETABLE_VERSION_MISSING");
    return createWithFirstVersion(api, input, token, draft.personId, draft.name, toStore);
  }
  if (input.mode === "import-draft") {
    const draft = input.importDraft ?? fail("TIMETABLE_VERSION_MISSING");
    if (!draft.timetableId) return createWithFirstVersion(api, input, token, draft.personId, draft.name, toStore);
    const version = await api.createTimetableVersion(draft.timetableId, input.validFrom, token);
    await createAll(api, version.id, toStore, token);
    if (input.validTo)
      await api.updateTimetableVersion(draft.timetableId, version.id, { validTo: input.validTo }, token);
    return draft.timetableId;
  }

  const timetableId = input.timetableId ?? fail("TIMETABLE_VERSION_MISSING");
  if (input.copy) {
    const version = await api.createTimetableVersion(timetableId, input.validFrom, token);
    const fresh = toStore.map(({ id: _stored, ...rest }) => rest);
    await syncTimetableEntries(api, version.id, [], fresh, token);
    if (input.validTo) await api.updateTimetableVersion(timetableId, version.id, { validTo: input.validTo }, token);
    return timetableId;
  }

  const current = input.currentVersion ?? fail("TIMETABLE_VERSION_MISSING");
  const name = input.planName.trim();
  if (input.detail && name !== input.detail.timetable.name) await api.updateTimetable(timetableId, { name }, token);
  await syncTimetableEntries(api, current.id, input.detail?.entries ?? [], toStore, token);
  await api.updateTimetableVersion(timetableId, current.id, { validTo: input.validTo || null }, token);
  return timetableId;
}
