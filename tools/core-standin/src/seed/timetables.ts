// Recorded demo data of the timetable area: school timetables of the demo children and a
// WebUntis class week (the stand-in never calls a WebUntis server).
import type {
  TimetableEntry,
  TimetableWeekday,
  WebuntisDay,
  WebuntisLesson,
  WebuntisLessonChange,
  WebuntisTimetableRenderData,
} from "@pellora/contracts";
import { addDaysToDateKey, TIMETABLE_WEEKDAYS } from "@pellora/contracts";

import type { TimetableData } from "../timetables/store";

/** The first of September of the school year that `today` falls in. */
export function schoolYearStart(today: string): string {
  const year = Number(today.slice(0, 4));
  return today.slice(5) >= "08-01" ? `${year}-09-01` : `${year - 1}-09-01`;
}

type Slot = [period: number, start: string, end: string] | "Pause";
type Plan = Record<Exclude<TimetableWeekday, "SATURDAY">, (string | null)[]>;

function buildEntries(
  versionId: string,
  prefix: string,
  slots: Slot[],
  plan: Plan,
  rooms: Record<string, string>,
  teachers: Record<string, string>,
): TimetableEntry[] {
  const entries: TimetableEntry[] = [];
  let n = 0;
  let lessonIndex = 0;
  slots.forEach((slot, position) => {
    if (slot === "Pause") {
      entries.push({
        id: `${prefix}-${n++}`,
        timetableVersionId: versionId,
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
    const [period, startTime, endTime] = slot;
    for (const [weekday, subjects] of Object.entries(plan) as [TimetableWeekday, (string | null)[]][]) {
      const subject = subjects[lessonIndex];
      if (!subject) continue;
      entries.push({
        id: `${prefix}-${n++}`,
        timetableVersionId: versionId,
        entryType: "LESSON",
        weekday,
        periodNumber: period,
        startTime,
        endTime,
        subject,
        room: rooms[subject] ?? null,
        teacher: teachers[subject] ?? null,
        note: subject === "Sport" ? "Sportsachen mitnehmen" : null,
        position,
      });
    }
    lessonIndex += 1;
  });
  return entries;
}

/** Mia's Gymnasium plan and Tom's primary-school plan, valid from the start of this school year. */
export function demoTimetables(familyId: string, today: string): TimetableData {
  const validFrom = schoolYearStart(today);
  const stamp = `${validFrom}T08:00:00.000Z`;
  const timetable = (id: string, personId: string, name: string) => ({
    id,
    familyId,
    personId,
    name,
    active: true,
    createdAt: stamp,
    updatedAt: stamp,
  });
  const version = (id: string, timetableId: string) => ({
    id,
    timetableId,
    validFrom,
    validTo: null,
    copiedFromVersionId: null,
    createdBy: "user-anna",
    createdAt: stamp,
    updatedAt: stamp,
  });
  const gymnasium: Slot[] = [
    [1, "08:00", "08:45"],
    [2, "08:50", "09:35"],
    "Pause",
    [3, "09:55", "10:40"],
    [4, "10:45", "11:30"],
    "Pause",
    [5, "11:45", "12:30"],
    [6, "12:35", "13:20"],
  ];
  const mia: Plan = {
    MONDAY: ["Mathematik", "Deutsch", "Englisch", "Biologie", "Sport", "Sport"],
    TUESDAY: ["Deutsch", "Mathematik", "Geschichte", "Musik", "Erdkunde", null],
    WEDNESDAY: ["Englisch", "Englisch", "Mathematik", "Kunst", "Kunst", null],
    THURSDAY: ["Physik", "Deutsch", "Mathematik", "Religion", "Englisch", "Informatik"],
    FRIDAY: ["Sport", "Biologie", "Deutsch", "Englisch", null, null],
  };
  const grundschule: Slot[] = [
    [1, "08:00", "08:45"],
    [2, "08:45", "09:30"],
    "Pause",
    [3, "09:50", "10:35"],
    [4, "10:35", "11:20"],
    "Pause",
    [5, "11:40", "12:25"],
  ];
  const tom: Plan = {
    MONDAY: ["Deutsch", "Deutsch", "Mathematik", "Sachunterricht", null],
    TUESDAY: ["Mathematik", "Mathematik", "Deutsch", "Sport", "Sport"],
    WEDNESDAY: ["Deutsch", "Sachunterricht", "Kunst", "Kunst", null],
    THURSDAY: ["Mathematik", "Deutsch", "Musik", "Religion", "Englisch"],
    FRIDAY: ["Deutsch", "Mathematik", "Sachunterricht", null, null],
  };
  return {
    timetables: [
      timetable("tt-mia", "user-mia", "Gymnasium Nord"),
      timetable("tt-tom", "user-tom", "Grundschule am Park"),
    ],
    versions: [version("ttv-mia-1", "tt-mia"), version("ttv-tom-1", "tt-tom")],
    entries: [
      ...buildEntries(
        "ttv-mia-1",
        "tte-mia",
        gymnasium,
        mia,
        {
          Mathematik: "R 104",
          Deutsch: "R 104",
          Englisch: "R 211",
          Biologie: "Bio 1",
          Sport: "Halle 2",
          Physik: "Physik 2",
          Kunst: "Kunstraum",
          Musik: "Musiksaal",
          Informatik: "PC 1",
        },
        { Mathematik: "Fr. Kurz", Deutsch: "Hr. Lenz", Englisch: "Ms. Brown" },
      ),
      ...buildEntries(
        "ttv-tom-1",
        "tte-tom",
        grundschule,
        tom,
        { Sport: "Turnhalle" },
        { Deutsch: "Fr. Sonne", Mathematik: "Fr. Sonne" },
      ),
    ],
    suspensions: [],
  };
}

const minutes = (t: string) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3));

/** The Monday of the school week to show: this week's, or next week's on a weekend. */
function weekStart(today: string): string {
  const [y, m, d] = today.split("-").map(Number);
  const day = new Date(Date.UTC(y!, m! - 1, d!, 12)).getUTCDay();
  if (day === 6) return addDaysToDateKey(today, 2);
  if (day === 0) return addDaysToDateKey(today, 1);
  return addDaysToDateKey(today, 1 - day);
}

const LESSONS: [string, string][] = [
  ["08:00", "08:45"],
  ["08:50", "09:35"],
  ["09:55", "10:40"],
  ["10:45", "11:30"],
  ["11:45", "12:30"],
];
const WEEK: string[][] = [
  ["M", "D", "E", "BIO", "SP"],
  ["D", "M", "GE", "MU", "EK"],
  ["E", "E", "M", "KU", "KU"],
  ["PH", "D", "M", "RE", "E"],
  ["SP", "BIO", "D", "E", "INF"],
];
const ROOMS: Record<string, [string, string]> = {
  M: ["R104", "Raum 104"],
  D: ["R104", "Raum 104"],
  E: ["R211", "Raum 211"],
  BIO: ["BIO1", "Biologie 1"],
  SP: ["TH2", "Turnhalle 2"],
  GE: ["R108", "Raum 108"],
  MU: ["MUS", "Musiksaal"],
  EK: ["R108", "Raum 108"],
  KU: ["KUN", "Kunstraum"],
  PH: ["PH2", "Physik 2"],
  RE: ["R110", "Raum 110"],
  INF: ["PC1", "Computerraum 1"],
};
const TEACHERS: Record<string, [string, string]> = {
  M: ["KUR", "Frau Kurz"],
  D: ["LEN", "Herr Lenz"],
  E: ["BRO", "Ms. Brown"],
  BIO: ["WEI", "Frau Weiß"],
  SP: ["ADL", "Herr Adler"],
  GE: ["HOF", "Frau Hofmann"],
  MU: ["SCH", "Herr Schubert"],
  EK: ["HOF", "Frau Hofmann"],
  KU: ["MAL", "Frau Maler"],
  PH: ["NEW", "Herr Neumann"],
  RE: ["PAU", "Herr Paulus"],
  INF: ["ADA", "Frau Adams"],
};

/** Recorded changes by week day and lesson: a cancellation, a substitution, a move and a room change. */
const CHANGES: Record<string, WebuntisLessonChange> = {
  "1-0": { code: "cancelled", label: "Entfall", kind: "CANCELLED", info: "Lehrkraft erkrankt" },
  "2-1": { code: "SUBST", label: "Vertretung", kind: "REPLACED", info: "Vertretung durch Herrn Adler" },
  "3-3": { code: "shifted", label: null, kind: "SHIFTED", info: "Verlegt von Mittwoch" },
  "4-2": { code: "irregular", label: "Raumänderung", kind: "IRREGULAR", info: "Heute in Raum 012" },
};

/** A recorded class week for the WebUntis widget, from the Monday of the current school week. */
export function demoWebuntisRenderData(today: string, daysAhead: number, now: Date): WebuntisTimetableRenderData {
  const monday = weekStart(today);
  const days: WebuntisDay[] = [];
  let id = 1000;
  for (let offset = 0; offset < Math.max(1, daysAhead); offset++) {
    const date = addDaysToDateKey(monday, offset);
    const weekdayIndex = offset % 7;
    if (weekdayIndex > 4) continue;
    const weekday = TIMETABLE_WEEKDAYS[weekdayIndex]!;
    const firstWeek = offset < 7;
    const lessons: WebuntisLesson[] = WEEK[weekdayIndex]!.map((subject, i) => {
      const [start, end] = LESSONS[i]!;
      const change = firstWeek ? (CHANGES[`${weekdayIndex}-${i}`] ?? null) : null;
      const shifted = change?.kind === "SHIFTED";
      return {
        id: id++,
        date,
        startMinutes: minutes(shifted ? "12:35" : start),
        endMinutes: minutes(shifted ? "13:20" : end),
        lessonNumber: shifted ? 6 : i + 1,
        subject,
        topic: null,
        room: ROOMS[subject]![0],
        teacher: TEACHERS[subject]![0],
        roomName: ROOMS[subject]![1],
        teacherName: TEACHERS[subject]![1],
        change,
      };
    });
    days.push({ date, weekday, lessons: lessons.sort((a, b) => a.startMinutes - b.startMinutes) });
  }
  return {
    days,
    schoolLabel: "Gymnasium Nord",
    className: "6b",
    lastFetchedAt: now.toISOString(),
    connectionOk: true,
    generatedAt: now.toISOString(),
  };
}
