// Timetable CSV: the columns weekday, period, start_time, end_time, subject, room, teacher, note,
// and in exported files `row`, the table row a line belongs to. Reading checks every line and
// names it by its line number; writing quotes what needs quoting, ends lines with CRLF and defuses
// cells that a spreadsheet would run as a formula.
import Papa from "papaparse";

import { buildTimetableRows, EMPTY_ROW_MARKER, isEmptyRowMarker, TIMETABLE_WEEKDAY_LABELS } from "./timetableRows";
import type { TimetableCsvPreview, TimetableEntry, TimetablePreviewEntry, TimetableWeekday } from "./timetables";
import { TIMETABLE_WEEKDAYS } from "./timetables";

export const CSV_COLUMNS = [
  "weekday",
  "period",
  "start_time",
  "end_time",
  "subject",
  "room",
  "teacher",
  "note",
] as const;
/**
 * The table row of a line, written by the export: with it, rows keep the file's order and rows
 * with the same times stay apart, as the editor may have them. Read only when a header names it.
 */
const ROW_COLUMN = "row";
type Column = (typeof CSV_COLUMNS)[number] | typeof ROW_COLUMN;
const KNOWN_COLUMNS: readonly Column[] = [...CSV_COLUMNS, ROW_COLUMN];

const BOM = "\uFEFF";
/** A school's timetable is a few dozen lines; far larger texts are refused before reading. */
export const CSV_MAX_CHARS = 256 * 1024;
export const CSV_MAX_LINES = 2000;
/** Cells starting with one of these get a leading apostrophe on writing (and lose it on reading). */
const FORMULA_START = /^[=+\-@\t\r']/;

const normalize = (text: string) =>
  text
    .trim()
    .toLowerCase()
    .replace(/[\s_.-]/g, "");

const COLUMN_NAMES: Record<Column, string[]> = {
  weekday: ["weekday", "day", "wochentag", "tag"],
  period: ["period", "stunde", "std", "periode"],
  start_time: ["starttime", "start", "beginn", "von", "startzeit"],
  end_time: ["endtime", "end", "ende", "bis", "endzeit"],
  subject: ["subject", "fach", "unterrichtsfach"],
  room: ["room", "raum"],
  teacher: ["teacher", "lehrkraft", "lehrer", "lehrerin"],
  note: ["note", "notiz", "bemerkung"],
  row: ["row", "tabellenzeile"],
};
const columnOf = (header: string): Column | null =>
  KNOWN_COLUMNS.find((c) => COLUMN_NAMES[c].includes(normalize(header))) ?? null;

const WEEKDAY_NAMES: Record<TimetableWeekday, string[]> = {
  MONDAY: ["monday", "mon", "montag", "mo", "1"],
  TUESDAY: ["tuesday", "tue", "dienstag", "di", "2"],
  WEDNESDAY: ["wednesday", "wed", "mittwoch", "mi", "3"],
  THURSDAY: ["thursday", "thu", "donnerstag", "do", "4"],
  FRIDAY: ["friday", "fri", "freitag", "fr", "5"],
  SATURDAY: ["saturday", "sat", "samstag", "sa", "6"],
};
const SUNDAY_NAMES = ["sunday", "sun", "sonntag", "so", "7", "0"];

const FIELD_LIMITS: { column: "subject" | "room" | "teacher" | "note"; label: string; max: number }[] = [
  { column: "subject", label: "Fach", max: 120 },
  { column: "room", label: "Raum", max: 80 },
  { column: "teacher", label: "Lehrkraft", max: 120 },
  { column: "note", label: "Notiz", max: 500 },
];

/** A cell as written: a leading apostrophe that defused a formula is taken off again. */
const cellText = (raw: string | undefined): string => {
  const text = (raw ?? "").trim();
  return text.startsWith("'") && FORMULA_START.test(text.slice(1)) ? text.slice(1) : text;
};

function readTime(text: string): string | null {
  const m = /^(\d{1,2})[:.](\d{2})$/.exec(text);
  if (!m) return null;
  const hours = Number(m[1]);
  const minutes = Number(m[2]);
  if (hours > 24 || minutes > 59 || (hours === 24 && minutes > 0)) return null;
  return `${String(hours).padStart(2, "0")}:${m[2]}`;
}

interface ParsedLine {
  line: number;
  cells: Record<Column, string>;
}

/**
 * Splits the text into lines of cells, each with the number of the line it starts on; `numbered`
 * when the header names the row column.
 */
function splitLines(text: string, errors: string[], warnings: string[]): { lines: ParsedLine[]; numbered: boolean } {
  const delimiter = Papa.parse<string[]>(text, { preview: 20, delimitersToGuess: [",", ";", "\t"] }).meta.delimiter;
  const raw: { line: number; fields: string[]; problem: string | null }[] = [];
  // Line numbers are counted on from where the previous record was found: one pass over the text.
  let start = 0;
  let scanned = 0;
  let newlines = 0;
  let tooLong = false;
  Papa.parse<string[]>(text, {
    delimiter,
    skipEmptyLines: false,
    step: (result, parser) => {
      // Everything between `start` and `scanned` is known to be line breaks already.
      let first = Math.max(start, scanned);
      while (text[first] === "\r" || text[first] === "\n") first += 1;
      for (; scanned < first; scanned++) if (text[scanned] === "\n") newlines += 1;
      start = result.meta.cursor;
      const quoteProblem = result.errors.find((e) => e.code === "MissingQuotes" || e.code === "InvalidQuotes");
      raw.push({
        line: newlines + 1,
        fields: result.data,
        problem: quoteProblem ? "Anführungszeichen nicht geschlossen oder falsch gesetzt" : null,
      });
      if (raw.length > CSV_MAX_LINES) {
        tooLong = true;
        parser.abort();
      }
    },
  });
  if (tooLong) throw tooLarge(`Die CSV hat mehr als ${CSV_MAX_LINES} Zeilen.`);

  const rows = raw.filter((r) => r.fields.some((f) => f.trim() !== ""));
  if (rows.length === 0) return { lines: [], numbered: false };
  let columns: (Column | null)[] = [...CSV_COLUMNS];
  const headerCells = rows[0]!.fields;
  const named = headerCells.map(columnOf);
  let data = rows;
  if (named.some((c) => c !== null)) {
    columns = named;
    data = rows.slice(1);
    headerCells.forEach((name, i) => {
      if (named[i] === null && name.trim() !== "")
        warnings.push(`Spalte „${name.trim()}“ ist unbekannt und wird ignoriert.`);
    });
    for (const needed of ["weekday", "start_time", "end_time", "subject"] as const) {
      if (!named.includes(needed)) errors.push(`Spalte „${needed}“ fehlt in der Kopfzeile.`);
    }
  }

  const lines: ParsedLine[] = [];
  for (const row of data) {
    if (row.problem) {
      errors.push(`Zeile ${row.line}: ${row.problem}.`);
      continue;
    }
    if (row.fields.length > columns.length && row.fields.slice(columns.length).some((f) => f.trim() !== "")) {
      errors.push(`Zeile ${row.line}: zu viele Spalten (${row.fields.length} statt ${columns.length}).`);
      continue;
    }
    const cells = Object.fromEntries(KNOWN_COLUMNS.map((c) => [c, ""])) as Record<Column, string>;
    columns.forEach((column, i) => {
      if (column) cells[column] = cellText(row.fields[i]);
    });
    lines.push({ line: row.line, cells });
  }
  return { lines, numbered: columns.includes(ROW_COLUMN) };
}

/** `row` is the line's table row when the file numbers them, else null. */
type Item = { line: number; row: number | null } & (
  | {
      kind: "lesson";
      weekday: TimetableWeekday;
      period: number | null;
      start: string;
      end: string;
      cells: Record<Column, string>;
    }
  | { kind: "empty"; period: number | null; start: string; end: string }
  | { kind: "break"; start: string | null; end: string | null }
);

function readItem(p: ParsedLine, numbered: boolean, errors: string[]): Item | null {
  const { line, cells } = p;
  const fail = (text: string) => {
    errors.push(`Zeile ${line}: ${text}`);
    return null;
  };
  const dayText = normalize(cells.weekday);
  let weekday: TimetableWeekday | null = null;
  if (dayText !== "") {
    if (SUNDAY_NAMES.includes(dayText)) return fail("Sonntag ist kein Schultag.");
    weekday = TIMETABLE_WEEKDAYS.find((d) => WEEKDAY_NAMES[d].includes(dayText)) ?? null;
    if (!weekday) return fail(`Unbekannter Wochentag „${cells.weekday}“.`);
  }
  let period: number | null = null;
  if (cells.period !== "") {
    if (!/^\d+$/.test(cells.period) || Number(cells.period) < 1) {
      return fail(`Stunde „${cells.period}“ ist keine positive ganze Zahl.`);
    }
    period = Number(cells.period);
  }
  let row: number | null = null;
  if (numbered) {
    if (cells.row === "") return fail("Tabellenzeile (row) fehlt.");
    if (!/^\d+$/.test(cells.row) || Number(cells.row) < 1) {
      return fail(`Tabellenzeile „${cells.row}“ ist keine positive ganze Zahl.`);
    }
    row = Number(cells.row);
  }
  const start = cells.start_time === "" ? "" : readTime(cells.start_time);
  if (start === null) return fail(`Startzeit „${cells.start_time}“ ist keine Uhrzeit (HH:MM).`);
  const end = cells.end_time === "" ? "" : readTime(cells.end_time);
  if (end === null) return fail(`Endzeit „${cells.end_time}“ ist keine Uhrzeit (HH:MM).`);
  for (const { column, label, max } of FIELD_LIMITS) {
    if (cells[column].length > max) return fail(`${label} ist zu lang (höchstens ${max} Zeichen).`);
  }
  // A break's times only say where it sits (the export writes the ones the grid derives from its
  // neighbours, which overlapping rows can turn round): they are not checked like a lesson's.
  const isBreak = !weekday && normalize(cells.subject) === "pause";
  if (!isBreak && start && end && !(end > start)) return fail("Endzeit muss nach der Startzeit liegen.");

  if (weekday) {
    if (cells.subject === "") return fail("Fach fehlt.");
    if (isEmptyRowMarker(cells.subject)) return fail("Fach fehlt.");
    if (!start) return fail("Startzeit fehlt.");
    if (!end) return fail("Endzeit fehlt.");
    return { kind: "lesson", line, row, weekday, period, start, end, cells };
  }
  if (normalize(cells.subject) === "pause") {
    return { kind: "break", line, row, start: start || null, end: end || null };
  }
  if (cells.subject !== "") return fail("Wochentag fehlt.");
  if (!start || !end) return fail("Eine leere Zeile braucht Startzeit und Endzeit.");
  return { kind: "empty", line, row, period, start, end };
}

interface RowDraft {
  kind: "lesson" | "break";
  /** The file's table row, when it numbers them. */
  number: number | null;
  sortStart: string;
  start: string;
  end: string;
  period: number | null;
  line: number;
  lessons: Extract<Item, { kind: "lesson" }>[];
}

/** A CSV refused whole for its size, before any line is read; the message says the limit. */
export class TimetableCsvTooLarge extends Error {
  readonly code = "CSV_TOO_LARGE";
}

const tooLarge = (message: string) => new TimetableCsvTooLarge(message);

/**
 * Reads a timetable CSV into the entries a preview shows, with German errors and warnings. A text
 * over CSV_MAX_CHARS characters or CSV_MAX_LINES lines is refused with a `TimetableCsvTooLarge`.
 */
export function parseTimetableCsv(input: string): TimetableCsvPreview {
  if (input.length > CSV_MAX_CHARS) throw tooLarge(`Die CSV ist zu groß (höchstens ${CSV_MAX_CHARS / 1024} KB).`);
  const errors: string[] = [];
  const warnings: string[] = [];
  const text = input.startsWith(BOM) ? input.slice(1) : input;
  const { lines, numbered } = splitLines(text, errors, warnings);
  const items = lines.map((p) => readItem(p, numbered, errors)).filter((i): i is Item => i !== null);

  const rows: RowDraft[] = [];
  const lessonRows = new Map<string, RowDraft>();
  // With numbered rows, each number is one row, in the file's order of numbers.
  const numberedRows = new Map<number, RowDraft>();
  // A break without times follows the latest lesson end read so far.
  let lastEnd = "";
  for (const item of items) {
    const sameNumber = item.row === null ? undefined : numberedRows.get(item.row);
    if (sameNumber && (sameNumber.kind === "break") !== (item.kind === "break")) {
      errors.push(`Zeile ${item.line}: Tabellenzeile ${item.row} ist in Zeile ${sameNumber.line} schon anders belegt.`);
      continue;
    }
    if (item.kind === "break") {
      if (sameNumber) continue;
      const start = item.start ?? lastEnd;
      const row: RowDraft = {
        kind: "break",
        number: item.row,
        // Placed before the lesson it leads to (its end, the start of the row below), else after
        // the lessons read so far.
        sortStart: item.end ?? start,
        start,
        end: item.end ?? "",
        period: null,
        line: item.line,
        lessons: [],
      };
      rows.push(row);
      if (item.row !== null) numberedRows.set(item.row, row);
      continue;
    }
    if (sameNumber && (sameNumber.start !== item.start || sameNumber.end !== item.end)) {
      errors.push(
        `Zeile ${item.line}: ${item.start}-${item.end} weicht von ${sameNumber.start}-${sameNumber.end} aus Zeile ${sameNumber.line} in derselben Tabellenzeile ab.`,
      );
      continue;
    }
    if (item.end > lastEnd) lastEnd = item.end;
    // An empty row is a row of its own, even where another row has the same times.
    const key = item.kind === "empty" ? `empty:${item.line}` : `${item.start}|${item.end}`;
    let row = item.row === null ? lessonRows.get(key) : sameNumber;
    if (!row) {
      row = {
        kind: "lesson",
        number: item.row,
        sortStart: item.start,
        start: item.start,
        end: item.end,
        period: item.period,
        line: item.line,
        lessons: [],
      };
      if (item.row === null) lessonRows.set(key, row);
      else numberedRows.set(item.row, row);
      rows.push(row);
    } else if (row.period === null) {
      row.period = item.period;
    } else if (item.period !== null && item.period !== row.period) {
      warnings.push(
        `Zeile ${item.line}: Stunde ${item.period} weicht von Stunde ${row.period} aus Zeile ${row.line} bei gleicher Zeit ab; es gilt Stunde ${row.period}.`,
      );
    }
    if (item.kind === "lesson") {
      const taken = row.lessons.find((l) => l.weekday === item.weekday);
      if (taken) {
        errors.push(
          `Zeile ${item.line}: ${TIMETABLE_WEEKDAY_LABELS[item.weekday]} ${item.start}-${item.end} ist schon in Zeile ${taken.line} belegt.`,
        );
        continue;
      }
      row.lessons.push(item);
    }
  }
  // Numbered rows in the order of their numbers; otherwise rows in time order, a break before a
  // lesson starting at the same time.
  const ordered = rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) =>
      numbered
        ? a.row.number! - b.row.number!
        : a.row.sortStart.localeCompare(b.row.sortStart) ||
          (a.row.kind === b.row.kind ? a.index - b.index : a.row.kind === "break" ? -1 : 1),
    )
    .map(({ row }) => row);

  const entries: TimetablePreviewEntry[] = [];
  ordered.forEach((row, position) => {
    if (row.kind === "break") {
      entries.push({
        entryType: "BREAK",
        weekday: null,
        periodNumber: null,
        startTime: null,
        endTime: null,
        subject: "Pause",
        room: null,
        teacher: null,
        note: null,
        position,
      });
      return;
    }
    const lessons = [...row.lessons].sort(
      (a, b) => TIMETABLE_WEEKDAYS.indexOf(a.weekday) - TIMETABLE_WEEKDAYS.indexOf(b.weekday),
    );
    if (lessons.length === 0) {
      entries.push({
        entryType: "LESSON",
        weekday: "MONDAY",
        periodNumber: row.period,
        startTime: row.start,
        endTime: row.end,
        subject: EMPTY_ROW_MARKER,
        room: null,
        teacher: null,
        note: null,
        position,
      });
      return;
    }
    for (const l of lessons) {
      entries.push({
        entryType: "LESSON",
        weekday: l.weekday,
        periodNumber: row.period,
        startTime: row.start,
        endTime: row.end,
        subject: l.cells.subject,
        room: l.cells.room || null,
        teacher: l.cells.teacher || null,
        note: l.cells.note || null,
        position,
      });
    }
  });

  const lessons = entries.filter((e) => e.entryType === "LESSON" && !isEmptyRowMarker(e.subject));
  if (lessons.length === 0 && errors.length === 0) errors.push("Die CSV enthält keine Unterrichtsstunden.");
  return {
    entries,
    summary: {
      entryCount: entries.filter((e) => !isEmptyRowMarker(e.subject)).length,
      dayCount: new Set(lessons.map((e) => e.weekday)).size,
      subjectCount: new Set(lessons.map((e) => e.subject)).size,
      warnings,
      errors,
    },
  };
}

/**
 * Writes a version's entries as CSV: a header line, then row by row, breaks and empty rows
 * included, each line with the number of its table row.
 */
export function writeTimetableCsv(entries: readonly TimetableEntry[]): string {
  const lines: string[][] = [[...KNOWN_COLUMNS]];
  buildTimetableRows(entries).forEach((row, index) => {
    const number = String(index + 1);
    if (row.type === "BREAK") {
      lines.push(["", "", row.startTime, row.endTime, "Pause", "", "", "", number]);
      return;
    }
    const period = row.periodNumber === null ? "" : String(row.periodNumber);
    const lessons = entries
      .filter(
        (e) => e.entryType === "LESSON" && e.position === row.position && e.weekday && !isEmptyRowMarker(e.subject),
      )
      .sort((a, b) => TIMETABLE_WEEKDAYS.indexOf(a.weekday!) - TIMETABLE_WEEKDAYS.indexOf(b.weekday!));
    if (lessons.length === 0) lines.push(["", period, row.startTime, row.endTime, "", "", "", "", number]);
    for (const l of lessons) {
      lines.push([
        TIMETABLE_WEEKDAY_LABELS[l.weekday!],
        period,
        row.startTime,
        row.endTime,
        l.subject,
        l.room ?? "",
        l.teacher ?? "",
        l.note ?? "",
        number,
      ]);
    }
  });
  return BOM + Papa.unparse(lines, { newline: "\r\n", escapeFormulae: FORMULA_START }) + "\r\n";
}
