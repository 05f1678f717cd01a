// Recurrence of routine templates: the rules the form writes, reading a stored rule back into
// the form, the list's chip, a German description of any other rule and the next days a rule
// falls on (rrule does the date arithmetic).
import { RRULE_DAY_CODES, type RruleDayCode } from "@pellora/contracts";
import { Frequency, RRule, type Weekday } from "rrule";

export type DayCode = RruleDayCode;
export const DAY_CODES: readonly DayCode[] = RRULE_DAY_CODES;
export const DAY_LABEL: Record<DayCode, string> = {
  MO: "Mo",
  TU: "Di",
  WE: "Mi",
  TH: "Do",
  FR: "Fr",
  SA: "Sa",
  SU: "So",
};

export const DAILY_RULE = "FREQ=DAILY";
export const WEEKDAYS_RULE = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
const WORKDAYS: DayCode[] = ["MO", "TU", "WE", "TH", "FR"];

/** "keep" stands for a stored rule the three modes cannot write; it is saved unchanged. */
export type RecurrenceMode = "daily" | "weekdays" | "custom" | "keep";

export const RECURRENCE_MODES: readonly { mode: Exclude<RecurrenceMode, "keep">; label: string }[] = [
  { mode: "daily", label: "Täglich" },
  { mode: "weekdays", label: "Mo-Fr" },
  { mode: "custom", label: "Bestimmte Tage" },
];

/** The BYDAY codes of a rule text as written, or none. */
export function byDayCodes(rule: string | null): string[] {
  if (!rule) return [];
  const part = rule.split(";").find((p) => p.startsWith("BYDAY="));
  if (!part) return [];
  return part
    .slice("BYDAY=".length)
    .split(",")
    .filter((c) => c !== "");
}

const ANY_DAY = `(${DAY_CODES.join("|")})`;
const CUSTOM_RULE_RE = new RegExp(`^FREQ=WEEKLY;BYDAY=${ANY_DAY}(,${ANY_DAY})*$`);

/** Whether the three modes can write `rule` again exactly (no rule counts as writable). */
export function isWritableRule(rule: string | null): boolean {
  return rule === null || rule === DAILY_RULE || rule === WEEKDAYS_RULE || CUSTOM_RULE_RE.test(rule);
}

/** The form's mode and chosen days for a stored rule. */
export function readRecurrence(rule: string | null): { mode: RecurrenceMode; customDays: DayCode[] } {
  const codes = byDayCodes(rule).filter((c): c is DayCode => (DAY_CODES as readonly string[]).includes(c));
  const customDays = codes.length > 0 ? codes : [...WORKDAYS];
  if (rule === DAILY_RULE) return { mode: "daily", customDays };
  if (rule === WEEKDAYS_RULE) return { mode: "weekdays", customDays };
  if (!isWritableRule(rule)) return { mode: "keep", customDays };
  return { mode: "custom", customDays };
}

/** The rule text the form sends; `kept` is the stored rule for mode "keep". */
export function writeRecurrence(
  mode: RecurrenceMode,
  customDays: readonly DayCode[],
  kept: string | null,
): string | null {
  if (mode === "daily") return DAILY_RULE;
  if (mode === "weekdays") return WEEKDAYS_RULE;
  if (mode === "keep") return kept;
  return `FREQ=WEEKLY;BYDAY=${customDays.join(",")}`;
}

/** The list's recurrence chip. */
export function recurrenceChip(rule: string | null): string {
  if (rule === DAILY_RULE) return "Täglich";
  if (rule === WEEKDAYS_RULE) return "Mo-Fr";
  if (!isWritableRule(rule)) return describeRule(rule);
  const codes = byDayCodes(rule);
  if (codes.length === 0) return "Keine Wiederholung";
  return codes.map((c) => DAY_LABEL[c as DayCode] ?? c).join(", ");
}

const dateText = new Intl.DateTimeFormat("de-DE", {
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  timeZone: "UTC",
});
const dayText = new Intl.DateTimeFormat("de-DE", {
  weekday: "short",
  day: "2-digit",
  month: "2-digit",
  timeZone: "UTC",
});

function parse(rule: string) {
  try {
    const options = RRule.parseString(rule);
    return options.freq === undefined ? null : options;
  } catch {
    return null;
  }
}

const weekdayCode = (w: Weekday | number | string): string =>
  typeof w === "number" ? DAY_CODES[w]! : typeof w === "string" ? w : (DAY_CODES[w.weekday]! as string);

function weekdaysText(days: unknown): string {
  const list = Array.isArray(days) ? days : days === undefined || days === null ? [] : [days];
  return list
    .map((w: Weekday | number | string) => {
      const code = weekdayCode(w) as DayCode;
      const n = typeof w === "object" && w.n ? (w.n === -1 ? "letzter " : `${w.n}. `) : "";
      return `${n}${DAY_LABEL[code] ?? code}`;
    })
    .join(", ");
}

/** Each frequency once ("Täglich") and with an interval ("Alle 2 Tage"). */
const FREQUENCY_WORDS: Partial<Record<Frequency, { one: string; many: string }>> = {
  [Frequency.DAILY]: { one: "Täglich", many: "Tage" },
  [Frequency.WEEKLY]: { one: "Wöchentlich", many: "Wochen" },
  [Frequency.MONTHLY]: { one: "Monatlich", many: "Monate" },
  [Frequency.YEARLY]: { one: "Jährlich", many: "Jahre" },
};

/** A German description of any RRULE text ("Monatlich am 1., bis 31.12.2026"). */
export function describeRule(rule: string | null): string {
  if (!rule) return "Keine Wiederholung";
  const o = parse(rule);
  if (!o) return "Unbekannte Wiederholung";
  const n = o.interval ?? 1;
  const words = o.freq === undefined ? undefined : FREQUENCY_WORDS[o.freq];
  if (!words) return "Unbekannte Wiederholung";
  let text = n === 1 ? words.one : `Alle ${n} ${words.many}`;
  const days = weekdaysText(o.byweekday);
  if (days) text += ` am ${days}`;
  const monthDays = o.bymonthday === undefined || o.bymonthday === null ? [] : [o.bymonthday].flat();
  if (monthDays.length > 0) text += ` am ${monthDays.map((d) => (d === -1 ? "letzten Tag" : `${d}.`)).join(", ")}`;
  if (o.until) text += `, bis ${dateText.format(o.until)}`;
  if (o.count) text += `, ${o.count}-mal`;
  return text;
}

/**
 * The next `count` days (from `from`'s calendar date on, that day included) a rule falls on,
 * as "YYYY-MM-DD". Days are counted on the calendar, not in hours, so a change of daylight
 * saving time moves nothing.
 */
export function nextDays(rule: string | null, from: { year: number; month: number; day: number }, count = 5): string[] {
  if (!rule) return [];
  const o = parse(rule);
  if (!o) return [];
  const start = new Date(Date.UTC(from.year, from.month - 1, from.day));
  const r = new RRule({ ...o, dtstart: start });
  const days: string[] = [];
  r.all((date, i) => {
    if (i >= count) return false;
    days.push(date.toISOString().slice(0, 10));
    return true;
  });
  return days;
}

/** "Mo, 21.12." for a day "YYYY-MM-DD". */
export function formatDay(key: string): string {
  return dayText.format(new Date(`${key}T00:00:00Z`));
}
