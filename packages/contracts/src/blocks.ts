// Building blocks shared by every record the core sends or receives.
import { z } from "zod/mini";

/** Non-empty text identifier. */
export const Id = z.string().check(z.minLength(1));

const DATE_TIME_RE =
  /^(\d{4})-(\d{2})-(\d{2})T([01]\d|2[0-3]):([0-5]\d):([0-5]\d)(\.\d+)?(Z|[+-]([01]\d|2[0-3]):[0-5]\d)$/;

function daysInMonth(year: number, month: number): number {
  if (month === 2) {
    const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    return leap ? 29 : 28;
  }
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** True when `text` is an ISO 8601 date-time with seconds and a zone ("Z" or ±hh:mm) on a real calendar day. */
export function isDateTimeText(text: string, utcOnly = false): boolean {
  const m = DATE_TIME_RE.exec(text);
  if (!m) return false;
  if (utcOnly && m[8] !== "Z") return false;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= daysInMonth(year, month);
}

export const DateTime = z
  .string()
  .check(
    z.refine((v) => isDateTimeText(v), { message: "Ungültiger Zeitpunkt (ISO 8601 mit Sekunden und Zone erwartet)" }),
  );

export const UtcDateTime = z
  .string()
  .check(z.refine((v) => isDateTimeText(v, true), { message: "Ungültiger UTC-Zeitpunkt" }));

/** True when `text` is a calendar day as JJJJ-MM-TT that exists ("2026-02-30" and "9999-99-99" do not). */
export function isLocalDateText(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const month = Number(m[2]);
  const day = Number(m[3]);
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(Number(m[1]), month);
}

/** A calendar date in an answer: the form only. */
export const LocalDate = z.string().check(z.regex(/^\d{4}-\d{2}-\d{2}$/, "Ungültiges Datum (JJJJ-MM-TT erwartet)"));

/** A calendar date the family sends: a day that exists. */
export const CalendarDate = z
  .string()
  .check(z.refine(isLocalDateText, { message: "Ungültiges Datum (JJJJ-MM-TT erwartet)" }));

/**
 * Control characters (C0, DEL, C1), the marks that turn the direction of text, and characters that
 * show nothing (soft hyphen, zero-width space, word joiner, byte order mark, Hangul fillers): a name
 * holding one could hide or reorder what the family sees next to it, or pass for another name
 * ("Ann\u200Ba" beside "Anna"). The zero-width joiners U+200C and U+200D stay allowed: emoji and
 * several scripts need them.
 */
function isHiddenCharacter(code: number): boolean {
  return (
    code <= 0x1f ||
    (code >= 0x7f && code <= 0x9f) ||
    code === 0xad ||
    code === 0x61c ||
    code === 0x115f ||
    code === 0x1160 ||
    code === 0x180e ||
    code === 0x200b ||
    code === 0x200e ||
    code === 0x200f ||
    (code >= 0x202a && code <= 0x202e) ||
    (code >= 0x2060 && code <= 0x2064) ||
    (code >= 0x2066 && code <= 0x2069) ||
    code === 0x3164 ||
    code === 0xfeff ||
    code === 0xffa0
  );
}

/** True when `text` holds no control, direction or invisible character. */
export const isPlainText = (text: string): boolean => {
  for (let i = 0; i < text.length; i++) if (isHiddenCharacter(text.charCodeAt(i))) return false;
  return true;
};

export const NAME_CHARACTERS_MESSAGE = "Der Name darf keine Steuer-, Richtungs- oder unsichtbaren Zeichen enthalten.";
export const TITLE_CHARACTERS_MESSAGE = "Der Titel darf keine Steuer-, Richtungs- oder unsichtbaren Zeichen enthalten.";
/** The messages of these rules are meant for the family: a server answers a refusal with them. */
export const PLAIN_TEXT_MESSAGES: ReadonlySet<string> = new Set([NAME_CHARACTERS_MESSAGE, TITLE_CHARACTERS_MESSAGE]);

const plainText = (min: number, max: number, message: string) =>
  z.string().check(z.trim(), z.minLength(min), z.maxLength(max), z.refine(isPlainText, { message }));

/** A name typed by the family: trimmed, `min` to `max` characters, no control, direction or invisible character. */
export const plainName = (min: number, max: number) => plainText(min, max, NAME_CHARACTERS_MESSAGE);

/** A title typed by the family (of a task, an event, a widget), by the rule of names. */
export const plainTitle = (min: number, max: number) => plainText(min, max, TITLE_CHARACTERS_MESSAGE);

/** The longest title of a widget. */
export const WIDGET_TITLE_MAX = 80;

const COLOUR_PATTERN = /^#[0-9a-fA-F]{6}$/;

/** True for "#" and six hexadecimal digits: the only colours that are stored or go into a style. */
export function isColour(value: unknown): value is string {
  return typeof value === "string" && COLOUR_PATTERN.test(value);
}

export const Colour = z.string().check(z.regex(COLOUR_PATTERN, "Ungültige Farbe (#RRGGBB erwartet)"));

/** The most digits a PIN has; a typed text longer than this can no longer become one. */
export const PIN_MAX_DIGITS = 8;
const PIN_PATTERN = /^[0-9]{4,8}$/;

/** True for a PIN: 4 to 8 decimal digits and nothing else. */
export function isPin(text: string): boolean {
  return PIN_PATTERN.test(text);
}

/** True while typed PIN text can still become a PIN: at most 8 characters, all of them digits. */
export function canBecomePin(text: string): boolean {
  return text.length <= PIN_MAX_DIGITS && /^[0-9]*$/.test(text);
}

export const Pin = z.string().check(z.regex(PIN_PATTERN, "Die PIN muss aus 4 bis 8 Ziffern bestehen."));

export const Role = z.enum(["PARENT", "CHILD"]);
export type Role = z.infer<typeof Role>;

export const Theme = z.enum(["LIGHT", "DARK", "SYSTEM"]);
export type Theme = z.infer<typeof Theme>;

/** The avatar presets, by key; the front end knows what each draws. */
export const AVATAR_PRESET_KEYS = ["smile", "star", "rocket", "heart", "sun", "moon", "book", "game"] as const;
export type AvatarPresetKey = (typeof AVATAR_PRESET_KEYS)[number];

/** An avatar code: 15 base62 digits, one per avatar option. */
export const AVATAR_CODE_PATTERN = /^[0-9a-zA-Z]{15}$/;

/** A preset key or a 15-character avatar code of 0-9, A-Z, a-z. */
export const AvatarValue = z.union([z.enum(AVATAR_PRESET_KEYS), z.string().check(z.regex(AVATAR_CODE_PATTERN))]);
export type AvatarValue = z.infer<typeof AvatarValue>;

export const SessionScope = z.enum(["PARENT", "SELF"]);
export type SessionScope = z.infer<typeof SessionScope>;

/** Whole number with optional lower and upper bounds. */
export const wholeNumber = (min?: number, max?: number) => {
  let s = z.number().check(z.int());
  if (min !== undefined) s = s.check(z.minimum(min));
  if (max !== undefined) s = s.check(z.maximum(max));
  return s;
};
