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
 * Characters a name or title never needs, by category: controls (Cc), format characters (Cf: the
 * marks that turn the direction of text, zero-width space, word joiner, byte order mark, soft
 * hyphen, tags), line and paragraph separators (Zl, Zp), unassigned and private-use code points
 * (Cn, Co: no font of the family's screens draws them as anything readable) and lone surrogates
 * (Cs). A name holding one could hide or reorder what the family sees next to it, or pass for
 * another name ("Ann\u200Ba" beside "Anna").
 */
const HIDDEN_CATEGORY = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Cn}\p{Co}\p{Cs}]/u;

/**
 * Characters of other categories that draw as nothing: the combining grapheme joiner, the Hangul
 * fillers, the Khmer inherent vowels, the Mongolian variation selectors and vowel separator, the
 * blank braille cell and the null notehead.
 */
const FILLERS: readonly (readonly [number, number])[] = [
  [0x034f, 0x034f],
  [0x115f, 0x1160],
  [0x17b4, 0x17b5],
  [0x180b, 0x180f],
  [0x2800, 0x2800],
  [0x3164, 0x3164],
  [0xffa0, 0xffa0],
  [0x1d159, 0x1d159],
];

/** The joiners that emoji and several scripts need between two characters. */
const JOINER = /[\u200C\u200D]/u;

/** Variation selectors: they choose how the character before them is drawn (text or emoji style). */
const VARIATION_SELECTOR = /[\uFE00-\uFE0F\u{E0100}-\u{E01EF}]/u;

/** Blanks and the two joiners: no joiner stands next to them. */
const NO_JOINER_NEIGHBOUR = /[\s\u200C\u200D]/u;

/**
 * A flag of a region (England, Scotland, Wales): the black flag, one or more tag characters that name
 * the region, and the cancel tag. Tag characters count as format characters; this sequence is the
 * one place where they draw as something.
 */
const TAG_FLAG = /\u{1F3F4}[\u{E0020}-\u{E007E}]+\u{E007F}/gu;

/** What a joiner stands between: a character that draws, or one with its variation selector. */
const canJoin = (ch: string | undefined): boolean => ch !== undefined && !NO_JOINER_NEIGHBOUR.test(ch) && !isHidden(ch);

/** What a variation selector stands after: a character that draws, itself not a selector. */
const isBase = (ch: string | undefined): boolean => canJoin(ch) && !VARIATION_SELECTOR.test(ch!);

function isHidden(ch: string): boolean {
  const code = ch.codePointAt(0)!;
  return HIDDEN_CATEGORY.test(ch) || FILLERS.some(([first, last]) => code >= first && code <= last);
}

/**
 * True when `text` holds no control, direction or invisible character (checked by code point).
 * Allowed are the zero-width joiners U+200C and U+200D between two characters that draw, a
 * variation selector after one, and the tags of a region's flag.
 */
export const isPlainText = (text: string): boolean => {
  const chars = Array.from(text.replace(TAG_FLAG, "\u{1F3F4}"));
  return chars.every((ch, i) => {
    if (JOINER.test(ch)) return canJoin(chars[i - 1]) && canJoin(chars[i + 1]);
    if (VARIATION_SELECTOR.test(ch)) return isBase(chars[i - 1]);
    return !isHidden(ch);
  });
};

/**
 * The form in which two names are compared: trimmed, composed (NFC: "Zoë" typed as one character or
 * as "e" and a combining diaeresis is the same name) and in lower case by the German rules.
 */
export const nameKey = (name: string): string =>
  name.trim().normalize("NFC").toLocaleLowerCase("de-DE").normalize("NFC");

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
