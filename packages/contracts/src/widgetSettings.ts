// The settings record of every widget type, each bound with the German text a person reads when
// a value is out of bounds. A field the core's answer lacks takes its default when the record is
// read, so a widget always sees every field.
import { z } from "zod";

import { FOOTBALL_LEAGUES } from "./football";

/** A whole number in [min, max]; anything else (a fraction, text, not a number) fails with `message`. */
const whole = (min: number, max: number, message?: string) =>
  z.number({ error: message }).int({ error: message }).min(min, { error: message }).max(max, { error: message });
const ids = z.array(z.string().min(1));

export const TasksTodaySettings = z.object({ showCompleted: z.boolean().default(true) });
export const RoutinesTodaySettings = TasksTodaySettings;
export const ParentVerificationsSettings = z.object({ adjustHeight: z.boolean().default(true) });

export const WEEKDAYS = ["MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"] as const;
export const StarsSummarySettings = z.object({
  personIds: ids.default([]),
  weekStartsOn: z.enum(WEEKDAYS).default("MONDAY"),
  adjustHeight: z.boolean().default(true),
});

export const NOTE_ACCENTS = ["YELLOW", "MINT", "ROSE", "SKY", "LAVENDER", "APRICOT"] as const;
const PLACEHOLDER_MESSAGE = "Bitte einen Platzhalter eingeben.";
export const NotesBoardSettings = z.object({
  boardId: z.string().min(1).default("default"),
  accent: z.enum(NOTE_ACCENTS).default("YELLOW"),
  placeholder: z
    .string({ error: PLACEHOLDER_MESSAGE })
    .trim()
    .min(1, { error: PLACEHOLDER_MESSAGE })
    .max(120, { error: "Der Platzhalter darf höchstens 120 Zeichen haben." })
    .default("Nachricht schreiben..."),
  adjustHeight: z.boolean().default(false),
  allowAnonymous: z.boolean().default(false),
});

export const FOOTBALL_DATES = ["YESTERDAY", "TODAY", "TOMORROW"] as const;
/** The built-in leagues' ids, in their order. */
export const FOOTBALL_LEAGUE_IDS: readonly number[] = FOOTBALL_LEAGUES.map((l) => l.id);
export const FootballSettings = z.object({
  leagueIds: z.array(z.number().int().positive()).default([...FOOTBALL_LEAGUE_IDS]),
  showQuota: z.boolean().default(true),
  showLogos: z.boolean().default(true),
  showDateToggle: z.boolean().default(true),
  showLeagueFilter: z.boolean().default(true),
  adjustHeight: z.boolean().default(false),
  visibleDates: z.array(z.enum(FOOTBALL_DATES)).default([...FOOTBALL_DATES]),
});

export const CalendarAgendaSettings = z.object({
  calendarIds: ids.default([]),
  maxEvents: whole(1, 20, "Max. Termine muss zwischen 1 und 20 liegen.").default(5),
  showOverdueMinutes: whole(0, 240, "Vergangene Termine müssen zwischen 0 und 240 Minuten liegen.").default(60),
  days: whole(1, 7, "Zeitraum muss zwischen 1 und 7 Tagen liegen.").default(7),
  adjustHeight: z.boolean().default(false),
});
export const CalendarViewSettings = z.object({
  calendarIds: ids.default([]),
  defaultViewMode: z.enum(["DAY", "WEEK", "MONTH"]).default("WEEK"),
  adjustHeight: z.boolean().default(false),
});

export const ORIENTATIONS = ["HORIZONTAL", "VERTICAL"] as const;
export const TimetableSettings = z.object({
  timetableId: z.string().min(1).nullable().default(null),
  showCurrentDayOnly: z.boolean().default(false),
  orientation: z.enum(ORIENTATIONS, { error: "Bitte eine gültige Ausrichtung wählen." }).default("HORIZONTAL"),
});
export const WebuntisTimetableSettings = z.object({
  connectionId: z.string().default(""),
  view: z.enum(["DAY", "WEEK"]).default("WEEK"),
  orientation: z.enum(ORIENTATIONS).default("HORIZONTAL"),
  highlightChanges: z.boolean().default(true),
  separateTimes: z.boolean().default(false),
  daysAhead: whole(1, 21, "Tage im Voraus müssen zwischen 1 und 21 liegen.").default(14),
  adjustHeight: z.boolean().default(false),
});

export const LibraryLoansSettings = z.object({
  accountIds: ids.default([]),
  dueWithinDays: whole(0, 365, "Rückgaben bis in Tage muss zwischen 0 und 365 liegen.").default(30),
  showOverview: z.boolean().default(true),
  expandable: z.boolean().default(false),
  adjustHeight: z.boolean().default(true),
});
export const CANTEEN_MODE_MESSAGE = "Bitte Reservierungen oder Buchungen anzeigen.";
export const PcaCanteenSettings = z
  .object({
    integrationIds: ids.default([]),
    showReservations: z.boolean().default(true),
    showBookings: z.boolean().default(true),
    bookingDays: whole(1, 30, "Buchungen der letzten Tage muss zwischen 1 und 30 liegen.").default(14),
    adjustHeight: z.boolean().default(true),
  })
  .superRefine((s, ctx) => {
    if (!s.showReservations && !s.showBookings) {
      ctx.addIssue({
        code: "custom",
        path: ["showReservations"],
        message: CANTEEN_MODE_MESSAGE,
        params: { code: "PCA_CANTEEN_RESERVATIONS_OR_BOOKINGS_REQUIRED" },
      });
    }
  });

export const WEATHER_FIELDS = [
  "temperature",
  "apparentTemperature",
  "rain",
  "snowfall",
  "precipitationProbability",
  "uvIndex",
  "visibility",
  "wind",
  "cloudCover",
] as const;
export const WeatherField = z.enum(WEATHER_FIELDS);
export type WeatherField = z.infer<typeof WeatherField>;

export const DAILY_ADVICE_KINDS = [
  "rain",
  "umbrella",
  "uv",
  "airQuality",
  "sunset",
  "moon",
  "pollen",
  "warnings",
] as const;
export const DailyAdviceKind = z.enum(DAILY_ADVICE_KINDS);
export type DailyAdviceKind = z.infer<typeof DailyAdviceKind>;

const locationId = z.string().min(1).nullable().default(null);

export const WeatherTodaySettings = z.object({
  locationId,
  hours: whole(3, 24, "Stunden müssen zwischen 3 und 24 liegen.").default(12),
  interval: z.enum(["HOURLY", "MINUTELY_15"]).default("HOURLY"),
  compact: z.boolean().default(false),
  fields: z.array(WeatherField).default(["temperature", "rain", "snowfall", "uvIndex", "visibility", "wind"]),
});
export const WeatherForecastSettings = z.object({
  locationId,
  days: whole(2, 16, "Tage müssen zwischen 2 und 16 liegen.").default(5),
  fields: z
    .array(WeatherField)
    .default(["temperature", "rain", "snowfall", "precipitationProbability", "uvIndex", "wind"]),
});
const OPACITY_MESSAGE = "Deckkraft muss zwischen 30% und 100% liegen.";
export const RainRadarSettings = z.object({
  locationId,
  zoom: whole(6, 12, "Zoom muss zwischen 6 und 12 liegen.").default(8),
  opacity: z
    .number({ error: OPACITY_MESSAGE })
    .min(0.3, { error: OPACITY_MESSAGE })
    .max(1, { error: OPACITY_MESSAGE })
    .default(0.7),
  frameWindow: z.literal("RADAR_NOWCAST", { error: "Bitte einen gültigen Zeitraum wählen." }).default("RADAR_NOWCAST"),
  autoPlay: z.boolean().default(true),
  showLegend: z.boolean().default(true),
  showForecast: z.boolean().default(true),
});
export const DAILY_ADVICE_DEFAULT: readonly DailyAdviceKind[] = ["rain", "umbrella", "uv", "airQuality", "sunset"];
export const WeatherDailyAdviceSettings = z.object({
  locationId,
  daySwitchHour: whole(0, 23, "Umschaltstunde muss zwischen 0 und 23 liegen.").default(20),
  visibleAdvice: z.array(DailyAdviceKind).default([...DAILY_ADVICE_DEFAULT]),
  pollenPartRegionId: z.number().int().nullable().default(null),
  ninaArs: z
    .string()
    .regex(/^\d{12}$/)
    .nullable()
    .default(null),
  // A key it does not know is dropped, not refused: one stored by another version must not block saving.
  thresholds: z
    .object({
      umbrellaPrecipitationProbability: whole(0, 100).default(50),
      umbrellaRainMm: z.number().min(0).max(100).default(1),
      sunscreenUvIndex: z.number().min(0).max(20).default(3),
      sunscreenSunshineHoursMin: z.number().min(0).max(16).default(2),
      sunscreenCloudCoverMax: whole(0, 100).default(80),
      goodEuropeanAqiMax: whole(0, 500).default(50),
      relevantPollenMin: z.number().min(0).max(3).default(1),
    })
    .prefault({}),
});

export type TasksTodaySettings = z.infer<typeof TasksTodaySettings>;
export type StarsSummarySettings = z.infer<typeof StarsSummarySettings>;
export type NotesBoardSettings = z.infer<typeof NotesBoardSettings>;
export type FootballSettings = z.infer<typeof FootballSettings>;
export type CalendarAgendaSettings = z.infer<typeof CalendarAgendaSettings>;
export type CalendarViewSettings = z.infer<typeof CalendarViewSettings>;
export type TimetableSettings = z.infer<typeof TimetableSettings>;
export type WebuntisTimetableSettings = z.infer<typeof WebuntisTimetableSettings>;
export type LibraryLoansSettings = z.infer<typeof LibraryLoansSettings>;
export type PcaCanteenSettings = z.infer<typeof PcaCanteenSettings>;
export type WeatherTodaySettings = z.infer<typeof WeatherTodaySettings>;
export type WeatherForecastSettings = z.infer<typeof WeatherForecastSettings>;
export type RainRadarSettings = z.infer<typeof RainRadarSettings>;
export type WeatherDailyAdviceSettings = z.infer<typeof WeatherDailyAdviceSettings>;

/** How deep a settings record may nest (the daily advice's thresholds are the deepest, at two). */
export const SETTINGS_MAX_DEPTH = 4;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Whether `value` nests deeper than `limit`, found without recursion so that no depth can exhaust the stack. */
function nestsDeeperThan(value: unknown, limit: number): boolean {
  const open: [unknown, number][] = [[value, 0]];
  while (open.length > 0) {
    const [next, depth] = open.pop()!;
    if (typeof next !== "object" || next === null) continue;
    if (depth >= limit) return true;
    for (const child of Object.values(next)) open.push([child, depth + 1]);
  }
  return false;
}

/** The German text of a failed check that the record gives no text of its own. */
const germanIssue = (issue: { code?: string; path?: readonly PropertyKey[]; keys?: readonly string[] }) =>
  issue.code === "unrecognized_keys"
    ? `Unbekannte Einstellung: ${(issue.keys ?? []).join(", ")}.`
    : `Ungültiger Wert für die Einstellung „${(issue.path ?? []).map(String).join(".") || "Einstellungen"}“.`;

const strictRecords = new WeakMap<z.ZodType, z.ZodType>();
function strictly(record: z.ZodType): z.ZodType {
  let strict = strictRecords.get(record);
  if (!strict) {
    strict = record instanceof z.ZodObject ? record.strict() : record;
    strictRecords.set(record, strict);
  }
  return strict;
}

/**
 * The first failing check of `settings` against `record`, as German text, or undefined when it passes.
 * Fields are checked in the record's order; an absent field passes with its default. `strict` also
 * refuses fields the record does not know; values that nest deeper than any record always fail.
 */
export function settingsProblem(record: z.ZodType, settings: unknown, strict = false): string | undefined {
  if (!isRecord(settings)) return "Die Einstellungen müssen ein Objekt sein.";
  if (nestsDeeperThan(settings, SETTINGS_MAX_DEPTH)) return "Die Einstellungen sind zu tief verschachtelt.";
  const checked = (strict ? strictly(record) : record).safeParse(settings, { error: germanIssue });
  return checked.success ? undefined : checked.error.issues[0]?.message;
}

/**
 * `settings` read through `record`: every field that is absent or fails its check takes its default,
 * fields the record does not know are dropped. Never fails, so a widget always has whole settings.
 */
export function readSettings<S extends z.ZodType>(record: S, settings: unknown): z.output<S> {
  const value: Record<string, unknown> = isRecord(settings) ? { ...settings } : {};
  for (let round = 0; round < 4; round++) {
    const parsed = record.safeParse(value);
    if (parsed.success) return parsed.data;
    const failing = new Set(parsed.error.issues.map((i) => i.path[0]).filter((k) => typeof k === "string"));
    if (failing.size === 0) break;
    for (const key of failing) delete value[key];
  }
  return record.parse({});
}

/** `settings` without the fields `record` does not know (fields an older version of a form wrote, say). */
export function knownFields(record: z.ZodType, settings: Readonly<Record<string, unknown>>): Record<string, unknown> {
  if (!(record instanceof z.ZodObject)) return { ...settings };
  const shape = record.shape as Record<string, unknown>;
  return Object.fromEntries(Object.entries(settings).filter(([key]) => Object.hasOwn(shape, key)));
}
