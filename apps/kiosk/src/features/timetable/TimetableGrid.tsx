// The one timetable grid: table rows (lessons and breaks) against the weekdays, read-only or editable.
import { TIMETABLE_WEEKDAYS, type TimetableEntry, type TimetableWeekday } from "@pellora/contracts";
import { buildTimetableRows, isEmptyRowMarker, TIMETABLE_WEEKDAY_LABELS, type TimetableRow } from "@pellora/contracts";
import { Coffee, Plus, Trash2 } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";

export interface TimetableCellClick {
  weekday: TimetableWeekday;
  row: TimetableRow;
  entry: TimetableEntry | null;
}

export interface TimetableGridProps {
  entries: readonly TimetableEntry[];
  muted?: boolean;
  showSaturday?: boolean;
  rows?: readonly TimetableRow[];
  editable?: boolean;
  onCellClick?: (cell: TimetableCellClick) => void;
  onRowTimeChange?: (row: TimetableRow, changed: TimetableRow) => void;
  onInsertRow?: (index: number, type: TimetableRow["type"]) => void;
  onDeleteRow?: (row: TimetableRow, index: number) => void;
  highlightedWeekday?: TimetableWeekday | null;
  onlyWeekday?: TimetableWeekday | null;
}

const HEAD_WIDTH = 132;
const DAY_MIN_WIDTH = 118;
const GAP = 6;

/** The day columns: Monday to Friday, Saturday when asked, or the one day of `onlyWeekday`. */
export function gridWeekdays(showSaturday: boolean, onlyWeekday?: TimetableWeekday | null): TimetableWeekday[] {
  if (onlyWeekday) return [onlyWeekday];
  return TIMETABLE_WEEKDAYS.filter((d) => d !== "SATURDAY" || showSaturday);
}

/** The lesson a day cell shows: the first real lesson of that day at the row's position. */
export function cellLesson(
  entries: readonly TimetableEntry[],
  weekday: TimetableWeekday,
  position: number,
): TimetableEntry | null {
  return (
    entries.find(
      (e) =>
        e.entryType === "LESSON" && e.position === position && e.weekday === weekday && !isEmptyRowMarker(e.subject),
    ) ?? null
  );
}

const joinTimes = (start: string, end: string) => (start && end ? `${start}-${end}` : "");

function HeadCell({ children, className = "" }: { children: ReactNode; className?: string }) {
  return (
    <div
      role="rowheader"
      className={`sticky left-0 z-10 flex flex-col justify-center rounded-xl bg-slate-50 px-2 py-2 ${className}`}
    >
      {children}
    </div>
  );
}

const smallButton =
  "flex min-h-11 flex-1 items-center justify-center rounded-lg border border-slate-200 bg-white text-slate-600 active:bg-slate-100";

function RowButtons({
  row,
  index,
  onInsertRow,
  onDeleteRow,
}: {
  row: TimetableRow;
  index: number;
  onInsertRow?: TimetableGridProps["onInsertRow"];
  onDeleteRow?: TimetableGridProps["onDeleteRow"];
}) {
  // The row's buttons in their order; `key` ends the test id.
  const buttons = [
    {
      key: "insert",
      label: "Zeile danach einfügen",
      title: "Zeile einfügen",
      Icon: Plus,
      danger: false,
      onClick: () => onInsertRow?.(index + 1, "LESSON"),
    },
    {
      key: "insert-break",
      label: "Pause danach einfügen",
      title: "Pause einfügen",
      Icon: Coffee,
      danger: false,
      onClick: () => onInsertRow?.(index + 1, "BREAK"),
    },
    {
      key: "delete",
      label: "Zeile löschen",
      title: "Zeile löschen",
      Icon: Trash2,
      danger: true,
      onClick: () => onDeleteRow?.(row, index),
    },
  ];
  return (
    <div className="mt-1 flex gap-1">
      {buttons.map(({ key, label, title, Icon, danger, onClick }) => (
        <button
          key={key}
          type="button"
          className={danger ? `${smallButton} text-red-600` : smallButton}
          aria-label={label}
          title={title}
          data-testid={`timetable-row-${key}-${row.position}`}
          onClick={onClick}
        >
          <Icon size={18} aria-hidden />
        </button>
      ))}
    </div>
  );
}

const rowInput =
  "min-h-11 w-full min-w-0 rounded-lg border border-slate-300 bg-white px-1.5 text-base tabular-nums text-slate-950 focus:border-sky-600 focus:outline-none";
/** Time inputs without the picker button, so that HH:MM fits the narrow row head. */
const timeInput = "[&::-webkit-calendar-picker-indicator]:hidden";

const TIME_INPUTS = [
  { field: "startTime", label: "Startzeit", testId: "start" },
  { field: "endTime", label: "Endzeit", testId: "end" },
] as const;

function LessonHead({
  row,
  index,
  editable,
  onRowTimeChange,
  onInsertRow,
  onDeleteRow,
}: {
  row: TimetableRow;
  index: number;
  editable: boolean;
  onRowTimeChange?: TimetableGridProps["onRowTimeChange"];
  onInsertRow?: TimetableGridProps["onInsertRow"];
  onDeleteRow?: TimetableGridProps["onDeleteRow"];
}) {
  if (!editable) {
    return (
      <HeadCell>
        <span className="font-bold text-slate-900">
          {row.periodNumber !== null ? `${row.periodNumber}. Std.` : "Std."}
        </span>
        <span className="text-sm tabular-nums text-slate-500">{joinTimes(row.startTime, row.endTime)}</span>
      </HeadCell>
    );
  }
  const change = (patch: Partial<TimetableRow>) => onRowTimeChange?.(row, { ...row, ...patch });
  return (
    <HeadCell className="gap-1">
      <div className="grid grid-cols-[2.75rem_1fr] gap-1">
        <input
          type="number"
          min={1}
          aria-label="Stunde"
          className={`${rowInput} row-span-2 h-full text-center font-bold`}
          data-testid={`timetable-row-period-${row.position}`}
          value={row.periodNumber ?? ""}
          onChange={(e) => {
            const n = Number.parseInt(e.target.value, 10);
            change({ periodNumber: e.target.value === "" || Number.isNaN(n) ? null : n });
          }}
        />
        {TIME_INPUTS.map(({ field, label, testId }) => (
          <input
            key={field}
            type="time"
            aria-label={label}
            className={`${rowInput} ${timeInput}`}
            data-testid={`timetable-row-${testId}-${row.position}`}
            value={row[field]}
            onChange={(e) => change({ [field]: e.target.value })}
          />
        ))}
      </div>
      <RowButtons row={row} index={index} onInsertRow={onInsertRow} onDeleteRow={onDeleteRow} />
    </HeadCell>
  );
}

function LessonCard({ lesson, weekday, position }: { lesson: TimetableEntry; weekday: string; position: number }) {
  return (
    <>
      <span
        className="font-bold leading-tight text-slate-950"
        data-testid={`timetable-cell-label-${weekday}-${position}`}
      >
        {lesson.subject}
      </span>
      {lesson.room ? <span className="text-sm text-slate-600">{lesson.room}</span> : null}
      {lesson.teacher ? <span className="text-sm text-slate-600">{lesson.teacher}</span> : null}
    </>
  );
}

type RowEditProps = Pick<TimetableGridProps, "onInsertRow" | "onDeleteRow">;

function HeaderRow({
  days,
  highlightedWeekday,
}: {
  days: TimetableWeekday[];
  highlightedWeekday?: TimetableWeekday | null;
}) {
  return (
    <div role="row" className="contents">
      <div
        role="columnheader"
        className="sticky left-0 z-10 flex min-h-11 items-center rounded-xl bg-slate-100 px-3 text-sm font-bold uppercase tracking-wide text-slate-500"
      >
        Zeit
      </div>
      {days.map((d) => (
        <div
          key={d}
          role="columnheader"
          data-highlighted={highlightedWeekday === d ? "true" : undefined}
          className={`flex min-h-11 items-center justify-center rounded-xl px-2 font-bold ${
            highlightedWeekday === d
              ? "bg-sky-100 text-sky-900 ring-2 ring-inset ring-sky-200"
              : "bg-slate-100 text-slate-700"
          }`}
        >
          {TIMETABLE_WEEKDAY_LABELS[d]}
        </div>
      ))}
    </div>
  );
}

/** An editable grid without rows: one button for the first row. */
function EmptyRow({ days, onInsertRow }: { days: TimetableWeekday[] } & RowEditProps) {
  return (
    <div role="row" className="contents">
      <HeadCell>
        <button
          type="button"
          aria-label="Erste Zeile einfügen"
          title="Erste Zeile einfügen"
          data-testid="timetable-empty-add-button"
          className="flex min-h-11 w-full items-center justify-center gap-2 rounded-lg bg-slate-950 font-semibold text-white active:bg-slate-800"
          onClick={() => onInsertRow?.(0, "LESSON")}
        >
          <Plus size={20} aria-hidden />
        </button>
      </HeadCell>
      {days.map((d) => (
        <div key={d} role="cell" className="min-h-16 rounded-xl border-2 border-dashed border-slate-200" />
      ))}
    </div>
  );
}

function BreakRow({
  row,
  index,
  number,
  dayCount,
  editable,
  ...edit
}: {
  row: TimetableRow;
  index: number;
  number: number | undefined;
  dayCount: number;
  editable: boolean;
} & RowEditProps) {
  const times = joinTimes(row.startTime, row.endTime);
  return (
    <div role="row" className="contents">
      <HeadCell>
        <span className="flex items-center gap-1.5 font-semibold text-slate-700">
          <Coffee size={16} aria-hidden />
          {`${number}. Pause`}
        </span>
        {times ? <span className="text-sm italic tabular-nums text-slate-500">{times}</span> : null}
        {editable ? <RowButtons row={row} index={index} {...edit} /> : null}
      </HeadCell>
      <div
        role="cell"
        data-testid={`timetable-break-${row.position}`}
        className="flex items-center justify-center gap-2 rounded-xl bg-amber-50 px-3 py-2 text-amber-900"
        style={{ gridColumn: `span ${dayCount}` }}
      >
        <span className="font-semibold">Pause</span>
        {times ? <span className="tabular-nums text-amber-800">{times}</span> : null}
      </div>
    </div>
  );
}

/** One day of a lesson row: a button that opens the cell when editing, else the lesson shown. */
function DayCell({
  weekday: d,
  row,
  lesson,
  highlighted,
  onCellClick,
}: {
  weekday: TimetableWeekday;
  row: TimetableRow;
  lesson: TimetableEntry | null;
  highlighted: boolean;
  onCellClick?: TimetableGridProps["onCellClick"];
}) {
  const testId = `timetable-cell-${d}-${row.position}`;
  if (onCellClick) {
    return (
      <div role="cell" className="flex">
        <button
          type="button"
          data-testid={testId}
          aria-label={`${TIMETABLE_WEEKDAY_LABELS[d]}, ${joinTimes(row.startTime, row.endTime) || "ohne Zeit"}: ${
            lesson ? lesson.subject : "Eintragen"
          }`}
          className="flex min-h-16 w-full flex-col items-start justify-center rounded-xl border-2 border-dashed border-slate-300 bg-white px-3 py-2 text-left active:bg-slate-50"
          onClick={() => onCellClick({ weekday: d, row, entry: lesson })}
        >
          {lesson ? (
            <LessonCard lesson={lesson} weekday={d} position={row.position} />
          ) : (
            <span className="text-slate-400">Eintragen</span>
          )}
        </button>
      </div>
    );
  }
  return (
    <div
      role="cell"
      data-testid={testId}
      data-highlighted={highlighted ? "true" : undefined}
      className={
        lesson
          ? `flex min-h-16 flex-col justify-center rounded-xl border px-3 py-2 shadow-sm ${
              highlighted ? "border-sky-200 bg-sky-100" : "border-slate-200 bg-white"
            }`
          : `min-h-16 rounded-xl border-2 border-dashed ${highlighted ? "border-sky-200 bg-sky-50" : "border-slate-200"}`
      }
    >
      {lesson ? <LessonCard lesson={lesson} weekday={d} position={row.position} /> : null}
    </div>
  );
}

export function TimetableGrid({
  entries,
  muted = false,
  showSaturday = false,
  rows,
  editable = false,
  onCellClick,
  onRowTimeChange,
  onInsertRow,
  onDeleteRow,
  highlightedWeekday,
  onlyWeekday,
}: TimetableGridProps) {
  const shownRows = rows ?? buildTimetableRows(entries);
  const days = gridWeekdays(showSaturday, onlyWeekday);
  const style: CSSProperties = {
    gridTemplateColumns: `${HEAD_WIDTH}px repeat(${days.length}, minmax(${DAY_MIN_WIDTH}px, 1fr))`,
    minWidth: HEAD_WIDTH + (DAY_MIN_WIDTH + GAP) * days.length,
    gap: GAP,
  };
  const edit = { onInsertRow, onDeleteRow };
  // Breaks are numbered from the top: 1. Pause, 2. Pause, ...
  const breakNumbers = new Map(shownRows.filter((r) => r.type === "BREAK").map((r, i) => [r.position, i + 1] as const));

  return (
    <div
      className={`overflow-x-auto overscroll-x-contain pb-1 [touch-action:pan-x_pan-y] ${muted ? "opacity-55 grayscale" : ""}`}
      data-testid="timetable-grid"
      data-muted={muted ? "true" : "false"}
    >
      <div role="table" aria-label="Stundenplan" className="grid" style={style}>
        <HeaderRow days={days} highlightedWeekday={highlightedWeekday} />
        {shownRows.length === 0 && editable ? <EmptyRow days={days} {...edit} /> : null}
        {shownRows.map((row, index) =>
          row.type === "BREAK" ? (
            <BreakRow
              key={row.key}
              row={row}
              index={index}
              number={breakNumbers.get(row.position)}
              dayCount={days.length}
              editable={editable}
              {...edit}
            />
          ) : (
            <div role="row" className="contents" key={row.key}>
              <LessonHead row={row} index={index} editable={editable} onRowTimeChange={onRowTimeChange} {...edit} />
              {days.map((d) => (
                <DayCell
                  key={d}
                  weekday={d}
                  row={row}
                  lesson={cellLesson(entries, d, row.position)}
                  highlighted={highlightedWeekday === d}
                  onCellClick={editable ? onCellClick : undefined}
                />
              ))}
            </div>
          ),
        )}
      </div>
    </div>
  );
}
