// The editors' local draft of one timetable version: rows and entries change together, and
// only a save sends anything to the core.
import {
  type TimetableEntry,
  TimetableEntryInput,
  type TimetableEntryType,
  type TimetableWeekday,
} from "@pellora/contracts";
import {
  buildTimetableRows,
  EMPTY_ROW_MARKER,
  fillBreakTimes,
  isEmptyRowMarker,
  type TimetableRow,
} from "@pellora/contracts";

import type { OptionalToken } from "../../api/client";
import { ScreenMessageError } from "../../api/errors";
import { randomUuid } from "../../lib/uuid";

export interface TimetableDraftEntry {
  clientId: string;
  id?: string;
  entryType: TimetableEntryType;
  weekday?: TimetableWeekday | null;
  periodNumber?: number | null;
  startTime?: string | null;
  endTime?: string | null;
  subject: string;
  room?: string | null;
  teacher?: string | null;
  note?: string | null;
  position?: number;
}

export interface TimetableDraft {
  rows: TimetableRow[];
  entries: TimetableDraftEntry[];
}

export interface CellDraft {
  subject: string;
  room: string;
  teacher: string;
  note: string;
}

export const EMPTY_CELL_DRAFT: CellDraft = { subject: "", room: "", teacher: "", note: "" };

export interface OpenCell {
  weekday: TimetableWeekday;
  row: TimetableRow;
  entry: TimetableDraftEntry | null;
}

const newId = (): string => randomUuid() ?? `draft-${Date.now()}-${Math.random().toString(16).slice(2)}`;
const positionOf = (e: { position?: number }) => e.position ?? 0;

/** A stored entry as a draft entry: its id doubles as the client id. */
export function draftFromEntry(entry: TimetableEntry): TimetableDraftEntry {
  return { ...entry, clientId: entry.id };
}

/**
 * The draft of loaded entries. Positions are renumbered to 0, 1, 2, ... in their order, so
 * that every row's position is its place in the list (a gap would otherwise put entries into
 * the wrong row after the first insertion); a save stores the new positions.
 */
export function draftFromDraftEntries(entries: readonly TimetableDraftEntry[]): TimetableDraft {
  const places = new Map([...new Set(entries.map(positionOf))].sort((a, b) => a - b).map((p, i) => [p, i]));
  const renumbered = entries.map((e) => ({ ...e, position: places.get(positionOf(e))! }));
  return { rows: buildTimetableRows(renumbered.map(draftToGridEntry)), entries: renumbered };
}

/** The draft of a stored version. */
export const draftFromEntries = (entries: readonly TimetableEntry[]): TimetableDraft =>
  draftFromDraftEntries(entries.map(draftFromEntry));

/** A draft entry in the grid's entry shape. */
export function draftToGridEntry(entry: TimetableDraftEntry): TimetableEntry {
  return {
    id: entry.id ?? entry.clientId,
    timetableVersionId: "draft",
    entryType: entry.entryType,
    weekday: entry.weekday ?? null,
    periodNumber: entry.periodNumber ?? null,
    startTime: entry.startTime ?? null,
    endTime: entry.endTime ?? null,
    subject: entry.subject,
    room: entry.room ?? null,
    teacher: entry.teacher ?? null,
    note: entry.note ?? null,
    position: positionOf(entry),
  };
}

/** Saturday shows when switched on or while any entry sits on a Saturday. */
export const draftShowsSaturday = (switchOn: boolean, entries: readonly TimetableDraftEntry[]): boolean =>
  switchOn || entries.some((e) => e.weekday === "SATURDAY");

/** HH:MM plus 45 minutes, without wrapping at midnight; an empty start counts as 00:00. */
export function addLessonLength(start: string): string {
  const [h, m] = start ? start.split(":").map((p) => Number.parseInt(p, 10)) : [0, 0];
  const total = (Number.isFinite(h) ? h! : 0) * 60 + (Number.isFinite(m) ? m! : 0) + 45;
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${pad(Math.floor(total / 60))}:${pad(total % 60)}`;
}

const renumber = (rows: readonly TimetableRow[]) => rows.map((row, position) => ({ ...row, position }));

/**
 * Inserts a lesson or break row at `index`. Entries at or below it move down one position;
 * a break row brings its "Pause" entry, a lesson row stays empty until a cell is filled.
 * The parent editor derives break times afresh afterwards (`deriveBreaks`).
 */
export function insertRow(
  draft: TimetableDraft,
  index: number,
  type: TimetableRow["type"],
  deriveBreaks: boolean,
): TimetableDraft {
  let row: TimetableRow;
  if (type === "LESSON") {
    let startTime = "08:00";
    for (let i = index - 1; i >= 0; i--) {
      const above = draft.rows[i];
      if (above?.type === "LESSON") {
        startTime = above.endTime;
        break;
      }
    }
    const lessonRows = draft.rows.filter((r) => r.type === "LESSON").length;
    row = {
      key: `draft-${newId()}`,
      type: "LESSON",
      periodNumber: lessonRows + 1,
      startTime,
      endTime: addLessonLength(startTime),
      position: index,
    };
  } else {
    row = { key: `draft-${newId()}`, type: "BREAK", periodNumber: null, startTime: "", endTime: "", position: index };
  }
  const placed = [...draft.rows.slice(0, index), row, ...draft.rows.slice(index)];
  const rows = renumber(placed);
  const entries = draft.entries.map((e) => (positionOf(e) >= index ? { ...e, position: positionOf(e) + 1 } : e));
  if (type === "BREAK") entries.push({ clientId: newId(), entryType: "BREAK", position: index, subject: "Pause" });
  return { rows: deriveBreaks ? fillBreakTimes(rows) : rows, entries };
}

/** Removes a row with everything at its position; rows and entries below move up. */
export function deleteRow(draft: TimetableDraft, row: TimetableRow, index: number): TimetableDraft {
  const rows = renumber(draft.rows.filter((_, i) => i !== index));
  const entries = draft.entries
    .filter((e) => positionOf(e) !== row.position)
    .map((e) => (positionOf(e) > row.position ? { ...e, position: positionOf(e) - 1 } : e));
  return { rows, entries };
}

/** A row's period or time changed: every lesson of the row follows, break times are derived anew. */
export function changeRow(draft: TimetableDraft, row: TimetableRow, changed: TimetableRow): TimetableDraft {
  const rows = fillBreakTimes(draft.rows.map((r) => (r.position === row.position ? changed : r)));
  const entries = draft.entries.map((e) =>
    e.entryType === "LESSON" && positionOf(e) === changed.position
      ? {
          ...e,
          periodNumber: changed.periodNumber,
          startTime: changed.startTime,
          endTime: changed.endTime,
          position: changed.position,
        }
      : e,
  );
  return { rows, entries };
}

/** The draft entry a cell shows: the first real lesson of that day at the row's position. */
export function cellEntry(
  entries: readonly TimetableDraftEntry[],
  weekday: TimetableWeekday,
  row: TimetableRow,
): TimetableDraftEntry | null {
  return (
    entries.find(
      (e) =>
        e.entryType === "LESSON" &&
        e.weekday === weekday &&
        positionOf(e) === row.position &&
        !isEmptyRowMarker(e.subject),
    ) ?? null
  );
}

/** The cell to open and the dialog's starting texts. */
export function openCell(
  entries: readonly TimetableDraftEntry[],
  weekday: TimetableWeekday,
  row: TimetableRow,
): { cell: OpenCell; draft: CellDraft } {
  const entry = cellEntry(entries, weekday, row);
  return {
    cell: { weekday, row, entry },
    draft: {
      subject: entry?.subject ?? "",
      room: entry?.room ?? "",
      teacher: entry?.teacher ?? "",
      note: entry?.note ?? "",
    },
  };
}

const trimmedOrNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());

/** Writes the dialog's lesson into the draft; the row's placeholders give way to it. */
export function applyCell(
  entries: readonly TimetableDraftEntry[],
  cell: OpenCell,
  draft: CellDraft,
): TimetableDraftEntry[] {
  const { row, entry } = cell;
  const lesson: TimetableDraftEntry = {
    clientId: entry?.clientId ?? newId(),
    entryType: "LESSON",
    weekday: cell.weekday,
    periodNumber: row.periodNumber,
    startTime: row.startTime,
    endTime: row.endTime,
    position: row.position,
    subject: draft.subject.trim(),
    room: trimmedOrNull(draft.room),
    teacher: trimmedOrNull(draft.teacher),
    note: trimmedOrNull(draft.note),
  };
  if (entry?.id !== undefined) lesson.id = entry.id;
  const kept = entries.filter((e) => !(positionOf(e) === row.position && e.subject === EMPTY_ROW_MARKER));
  if (entry && kept.some((e) => e.clientId === entry.clientId)) {
    return kept.map((e) => (e.clientId === entry.clientId ? lesson : e));
  }
  return [...kept, lesson];
}

/** Removes the cell's lesson; the row stays, even when empty now. */
export function clearCell(entries: readonly TimetableDraftEntry[], cell: OpenCell): TimetableDraftEntry[] {
  return cell.entry ? entries.filter((e) => e.clientId !== cell.entry!.clientId) : [...entries];
}

/** The dialog may apply when a subject is given and the row ends after it starts. */
export const canApplyCell = (draft: CellDraft, row: TimetableRow): boolean =>
  draft.subject.trim() !== "" && row.endTime > row.startTime;

/** The German time problem of a lesson row, or null. */
export function rowTimeError(row: TimetableRow): string | null {
  if (row.type === "BREAK") return null;
  if (!row.startTime || !row.endTime) {
    return "Zeile hat keine vollständige Zeitangabe. Stunden ohne Zeit können nicht gespeichert werden.";
  }
  if (!(row.endTime > row.startTime)) return "Endzeit liegt vor der Startzeit der Zeile. Zeiten korrigieren.";
  return null;
}

/** The entries to store: real entries plus one fresh placeholder per lesson row without lessons. */
export function entriesToSave(
  rows: readonly TimetableRow[],
  entries: readonly TimetableDraftEntry[],
): TimetableDraftEntry[] {
  const kept = entries.filter((e) => e.subject !== EMPTY_ROW_MARKER);
  const placeholders: TimetableDraftEntry[] = rows
    .filter((r) => r.type === "LESSON" && !kept.some((e) => e.entryType === "LESSON" && positionOf(e) === r.position))
    .map((r) => ({
      clientId: `empty-${r.key}`,
      entryType: "LESSON",
      weekday: "MONDAY",
      periodNumber: r.periodNumber,
      startTime: r.startTime,
      endTime: r.endTime,
      position: r.position,
      subject: EMPTY_ROW_MARKER,
      room: null,
      teacher: null,
      note: null,
    }));
  // Array.prototype.sort is stable, so equal positions keep their list order.
  return [...kept, ...placeholders].sort((a, b) => positionOf(a) - positionOf(b));
}

/** The request body of a draft entry; fields the entry lacks stay out. */
export function entryBody(entry: TimetableDraftEntry): TimetableEntryInput {
  const body: TimetableEntryInput = { entryType: entry.entryType, subject: entry.subject };
  if (entry.weekday !== undefined) body.weekday = entry.weekday;
  if (entry.periodNumber !== undefined) body.periodNumber = entry.periodNumber;
  if (entry.startTime !== undefined) body.startTime = entry.startTime;
  if (entry.endTime !== undefined) body.endTime = entry.endTime;
  body.room = entry.room ?? null;
  body.teacher = entry.teacher ?? null;
  body.note = entry.note ?? null;
  if (entry.position !== undefined) body.position = entry.position;
  return body;
}

/**
 * Refuses a save that the core would refuse halfway: a lesson row without proper times, or an
 * entry that is not a valid entry. Checked before the first request, since a save deletes the
 * entries that are gone first and is not undone when a later request fails.
 */
export function checkEntriesToSave(rows: readonly TimetableRow[], toStore: readonly TimetableDraftEntry[]): void {
  rows.forEach((row, index) => {
    const problem = row.type === "LESSON" ? rowTimeError(row) : null;
    if (problem) throw new ScreenMessageError(`Zeile ${index + 1}: ${problem}`);
  });
  for (const entry of toStore) {
    if (!TimetableEntryInput.safeParse(entryBody(entry)).success) {
      const subject = isEmptyRowMarker(entry.subject) ? "leere Zeile" : `„${entry.subject}“`;
      throw new ScreenMessageError(
        `Zeile ${positionOf(entry) + 1}: Der Eintrag ${subject} ist unvollständig und kann nicht gespeichert werden.`,
      );
    }
  }
}

/** The entry calls `syncTimetableEntries` needs of the API client. */
export interface EntryWriter {
  createTimetableEntry(versionId: string, input: TimetableEntryInput, token?: OptionalToken): Promise<unknown>;
  updateTimetableEntry(id: string, patch: TimetableEntryInput, token?: OptionalToken): Promise<unknown>;
  deleteTimetableEntry(id: string, token?: OptionalToken): Promise<unknown>;
}

/**
 * Stores the draft into a version: first deletes every stored entry that is no longer there,
 * then updates the kept ones and creates the new ones. The first failure fails the save;
 * what was sent before it stays on the core.
 */
export async function syncTimetableEntries(
  api: EntryWriter,
  versionId: string,
  stored: readonly { id: string }[],
  toStore: readonly TimetableDraftEntry[],
  token: OptionalToken,
): Promise<void> {
  const keep = new Set(toStore.map((e) => e.id).filter((id): id is string => id !== undefined));
  await Promise.all(stored.filter((e) => !keep.has(e.id)).map((e) => api.deleteTimetableEntry(e.id, token)));
  await Promise.all(
    toStore.map((e) =>
      e.id !== undefined
        ? api.updateTimetableEntry(e.id, entryBody(e), token)
        : api.createTimetableEntry(versionId, entryBody(e), token),
    ),
  );
}
