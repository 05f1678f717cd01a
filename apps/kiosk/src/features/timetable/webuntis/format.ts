// Texts of the WebUntis widget: times, dates, lesson labels and change markers.
import type { WebuntisLesson, WebuntisLessonChange } from "@pellora/contracts";

import { inZone, parseMoment } from "../../../lib/zonedTime";

const pad = (n: number) => String(n).padStart(2, "0");

/** Minutes since midnight as HH:MM; 1440 gives 24:00. */
export const minutesToTime = (minutes: number): string => `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}`;

/** A lesson's time, "HH:MM - HH:MM". */
export const timeRange = (l: Pick<WebuntisLesson, "startMinutes" | "endMinutes">): string =>
  `${minutesToTime(l.startMinutes)} - ${minutesToTime(l.endMinutes)}`;

/** YYYY-MM-DD as DD.MM.; other texts stay as they are. */
export function shortDate(date: string): string {
  if (date === "") return "";
  const parts = date.split("-");
  if (parts.length !== 3) return date;
  return `${parts[2]}.${parts[1]}.`;
}

const WEEKDAY_NAMES = ["Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"];

/** "Montag, 03.11." from YYYY-MM-DD, read at local noon; other texts stay as they are. */
export function longDate(date: string): string {
  const parts = date.split("-");
  if (parts.length !== 3) return date;
  const [y, m, d] = parts.map(Number);
  const moment = new Date(Date.UTC(y!, m! - 1, d!, 12));
  if (
    !Number.isInteger(y) ||
    !Number.isInteger(m) ||
    !Number.isInteger(d) ||
    moment.getUTCFullYear() !== y ||
    moment.getUTCMonth() !== m! - 1 ||
    moment.getUTCDate() !== d
  ) {
    return date;
  }
  return `${WEEKDAY_NAMES[moment.getUTCDay()]}, ${shortDate(date)}`;
}

/** The family's HH:MM of the last fetch, or "-". */
export function fetchTime(lastFetchedAt: string | null): string {
  if (lastFetchedAt === null) return "-";
  const moment = parseMoment(lastFetchedAt);
  if (!moment) return "-";
  const local = inZone(moment);
  return `${pad(local.getHours())}:${pad(local.getMinutes())}`;
}

/** "3. Mathe: Brüche": number (when not 0), subject or "Unterricht", and the topic. */
export function lessonLabel(lesson: Pick<WebuntisLesson, "lessonNumber" | "subject" | "topic">): string {
  const number = lesson.lessonNumber ? `${lesson.lessonNumber}. ` : "";
  const topic = lesson.topic ? `: ${lesson.topic}` : "";
  return `${number}${lesson.subject || "Unterricht"}${topic}`;
}

/** The change's label, else its code, else the fallback. */
export const changeText = (change: WebuntisLessonChange, fallback: string): string =>
  change.label || change.code || fallback;

const BADGE_FALLBACK: Partial<Record<WebuntisLessonChange["kind"], string>> = {
  REPLACED: "Wechsel",
  IRREGULAR: "Änderung",
  SHIFTED: "Zeit",
};
const QUIET_BADGES = new Set(["änderung", "aenderung", "entfall", "changed", "modified", "irregular"]);

export interface LessonMarking {
  /** The change kind as marked on the card, or "NONE". */
  dataChange: WebuntisLessonChange["kind"] | "NONE";
  tone: "cancelled" | "changed" | "plain";
  badge: string | null;
  shifted: boolean;
  /** A further info line, shown when it says more than the label. */
  info: string | null;
}

/** How a lesson card marks its change; with `highlightChanges` off nothing is marked. */
export function lessonMarking(lesson: WebuntisLesson, highlightChanges: boolean): LessonMarking {
  const change = highlightChanges ? lesson.change : null;
  if (!change) return { dataChange: "NONE", tone: "plain", badge: null, shifted: false, info: null };
  if (change.kind === "CANCELLED") {
    return { dataChange: "CANCELLED", tone: "cancelled", badge: null, shifted: false, info: change.info };
  }
  const text = changeText(change, BADGE_FALLBACK[change.kind] ?? "");
  const badge =
    (change.kind === "REPLACED" || change.kind === "IRREGULAR") && !QUIET_BADGES.has(text.toLowerCase()) ? text : null;
  const info = change.info && change.info !== lessonLabel(lesson) ? change.info : null;
  return { dataChange: change.kind, tone: "changed", badge, shifted: change.kind === "SHIFTED", info };
}
