// The draft state both timetable editors share, with the grid and the cell dialog wired to it.
import type { TimetableSuggestions } from "@pellora/contracts";
import { TIMETABLE_WEEKDAY_LABELS } from "@pellora/contracts";
import { useCallback, useMemo, useState } from "react";

import {
  applyCell,
  canApplyCell,
  type CellDraft,
  changeRow,
  clearCell,
  deleteRow,
  draftShowsSaturday,
  draftToGridEntry,
  EMPTY_CELL_DRAFT,
  insertRow,
  type OpenCell,
  openCell,
  rowTimeError,
  type TimetableDraft,
} from "./editing";
import { TimetableCellDialog } from "./TimetableCellDialog";
import { TimetableGrid } from "./TimetableGrid";

const NO_SUGGESTIONS: TimetableSuggestions = { subjects: [], rooms: [], teachers: [] };
const EMPTY_DRAFT: TimetableDraft = { rows: [], entries: [] };

export interface TimetableEditorOptions {
  /** The parent editor derives break times again after an insertion; the profile editor does not. */
  deriveBreaksOnInsert: boolean;
  /** The parent editor shows the open row's time problem in the cell dialog. */
  showTimeError: boolean;
}

export function useTimetableEditor({ deriveBreaksOnInsert, showTimeError }: TimetableEditorOptions) {
  const [draft, setDraft] = useState<TimetableDraft>(EMPTY_DRAFT);
  const [saturday, setSaturday] = useState(false);
  const [cell, setCell] = useState<OpenCell | null>(null);
  const [cellDraft, setCellDraft] = useState<CellDraft>(EMPTY_CELL_DRAFT);

  const gridEntries = useMemo(() => draft.entries.map(draftToGridEntry), [draft.entries]);
  const showSaturday = draftShowsSaturday(saturday, draft.entries);

  const reset = useCallback((next: TimetableDraft) => setDraft(next), []);

  function renderGrid({ editable, muted = false }: { editable: boolean; muted?: boolean }) {
    return (
      <TimetableGrid
        entries={gridEntries}
        rows={draft.rows}
        muted={muted}
        showSaturday={showSaturday}
        editable={editable}
        onInsertRow={(index, type) => setDraft((d) => insertRow(d, index, type, deriveBreaksOnInsert))}
        onDeleteRow={(row, index) => setDraft((d) => deleteRow(d, row, index))}
        onRowTimeChange={(row, changed) => setDraft((d) => changeRow(d, row, changed))}
        onCellClick={({ weekday, row }) => {
          const opened = openCell(draft.entries, weekday, row);
          setCell(opened.cell);
          setCellDraft(opened.draft);
        }}
      />
    );
  }

  function renderSaturdaySwitch() {
    return (
      <label className="flex min-h-11 cursor-pointer items-center gap-3 font-semibold text-slate-800">
        <input
          type="checkbox"
          className="size-6 accent-slate-900"
          data-testid="timetable-show-saturday-checkbox"
          checked={showSaturday}
          onChange={(e) => setSaturday(e.target.checked)}
        />
        Samstag anzeigen
      </label>
    );
  }

  function renderCellDialog(suggestions: TimetableSuggestions | undefined) {
    if (!cell) return null;
    const close = () => setCell(null);
    const { row } = cell;
    return (
      <TimetableCellDialog
        title={`${TIMETABLE_WEEKDAY_LABELS[cell.weekday]}, ${row.startTime}-${row.endTime}`}
        draft={cellDraft}
        suggestions={suggestions ?? NO_SUGGESTIONS}
        hasEntry={cell.entry !== null}
        canApply={canApplyCell(cellDraft, row)}
        timeError={showTimeError ? rowTimeError(row) : null}
        onDraftChange={setCellDraft}
        onApply={() => {
          setDraft((d) => ({ ...d, entries: applyCell(d.entries, cell, cellDraft) }));
          close();
        }}
        onClear={() => {
          setDraft((d) => ({ ...d, entries: clearCell(d.entries, cell) }));
          close();
        }}
        onClose={close}
      />
    );
  }

  return { draft, reset, renderGrid, renderSaturdaySwitch, renderCellDialog };
}
