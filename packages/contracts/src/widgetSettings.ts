// The settings record of every widget type, each bound with the German text a person reads when
// a value is out of bounds. A field the core's answer lacks takes its default when the record is
// read, so a widget always sees every field.
import { z } from "zod/mini";

import { FOOTBALL_LEAGUES } from "./football";

/** A whole number in [min, max]; anything else (a fraction, text, not a number) fails with `message`. */
const whole = (min: number, max: number, message?: string) =>
  z
    .number({ error: message })
    .check(z.int({ error: message }), z.minimum(min, { error: message }), z.maximum(max, { error: message }));
const ids = z.array(z.string().check(z.minLength(1)));

export const TasksTodaySettings = z.object({ showCompleted: z._default(z.boolean(), true) });
export const RoutinesTodaySettings = TasksTodaySettings;
export const ParentVerificationsSettings = z.object({ adjustHeight: z._default(z.boolean(), true) });

export const WEEKDAYS = ["MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"] as const;
export const StarsSummarySettings = z.object({
  personIds: z._default(ids, []),
  weekStartsOn: z._default(z.enum(WEEKDAYS), "MONDAY"),
  adjustHeight: z._default(z.boolean(), true),
});

export const NOTE_ACCENTS = ["YELLOW", "MINT", "ROSE", "SKY", "LAVENDER", "APRICOT"] as const;
const PLACEHOLDER_MESSAGE = "Bitte einen Platzhalter eingeben.";
export const NotesBoardSettings = z.object({
  boardId: z._default(z.string().check(z.minLength(1)), "default"),
  accent: z._default(z.enum(NOTE_ACCENTS), "YELLOW"),
  placeholder: z._default(
    z
      .string({ error: PLACEHOLDER_MESSAGE })
      .check(
        z.trim(),
        z.minLength(1, { error: PLACEHOLDER_MESSAGE }),
        z.maxLength(120, { error: "Der Platzhalter darf höchstens 120 Zeichen haben." }),
      ),
    "Nachricht schreiben...",
  ),
  adjustHeight: z._default(z.boolean(), false),
  allowAnonymous: z._default(z.boolean(), false),
});

export const FOOTBALL_DATES = ["YESTERDAY", "TODAY", "TOMORROW"] as const;
/** The built-in leagues' ids, in their order. */
export const FOOTBALL_LEAGUE_IDS: readonly number[] = FOOTBALL_LEAGUES.map((l) => l.id);
export const FootballSettings = z.object({
  leagueIds: z._default(z.array(z.number().check(z.int(), z.positive())), [...FOOTBALL_LEAGUE_IDS]),
  showQuota: z._default(z.boolean(), true),
  showLogos: z._default(z.boolean(), true),
  showDateToggle: z._default(z.boolean(), true),
  showLeagueFilter: z._default(z.boolean(), true),
  adjustHeight: z._default(z.boolean(), false),
  visibleDates: z._default(z.array(z.enum(FOOTBALL_DATES)), [...FOOTBALL_DATES]),
});

export const CalendarAgendaSettings = z.object({
  calendarIds: z._default(ids, []),
  maxEvents: z._default(whole(1, 20, "Max. Termine muss zwischen 1 und 20 liegen."), 5),
  showOverdueMinutes: z._default(whole(0, 240, "Vergangene Termine müssen zwischen 0 und 240 Minuten liegen."), 60),
  days: z._default(whole(1, 7, "Zeitraum muss zwischen 1 und 7 Tagen liegen."), 7),
  adjustHeight: z._default(z.boolean(), false),
});
export const CalendarViewSettings = z.object({
  calendarIds: z._default(ids, []),
  defaultViewMode: z._default(z.enum(["DAY", "WEEK", "MONTH"]), "WEEK"),
  adjustHeight: z._default(z.boolean(), false),
});

export const ORIENTATIONS = ["HORIZONTAL", "VERTICAL"] as const;
export const TimetableSettings = z.object({
  timetableId: z._default(z.nullable(z.string().check(z.minLength(1))), null),
  showCurrentDayOnly: z._default(z.boolean(), false),
  orientation: z._default(z.enum(ORIENTATIONS, { error: "Bitte eine gültige Ausrichtung wählen." }), "HORIZONTAL"),
});
export const WebuntisTimetableSettings = z.object({
  connectionId: z._default(z.string(), ""),
  view: z._default(z.enum(["DAY", "WEEK"]), "WEEK"),
  orientation: z._default(z.enum(ORIENTATIONS), "HORIZONTAL"),
  highlightChanges: z._default(z.boolean(), true),
  separateTimes: z._default(z.boolean(), false),
  daysAhead: z._default(whole(1, 21, "Tage im Voraus müssen zwischen 1 und 21 liegen."), 14),
  adjustHeight: z._default(z.boolean(), false),
});

export const LibraryLoansSettings = z.object({
  accountIds: z._default(ids, []),
  dueWithinDays: z._default(whole(0, 365, "Rückgaben bis in Tage muss zwischen 0 und 365 liegen."), 30),
  showOverview: z._default(z.boolean(), true),
  expandable: z._default(z.boolean(), false),
  adjustHeight: z._default(z.boolean(), true),
});
export const CANTEEN_MODE_MESSAGE = "Bitte Reservierungen oder Buchungen anzeigen.";
export const PcaCanteenSettings = z
  .object({
    integrationIds: z._default(ids, []),
    showReservations: z._default(z.boolean(), true),
    showBookings: z._default(z.boolean(), true),
    bookingDays: z._default(whole(1, 30, "Buchungen der letzten Tage muss zwischen 1 und 30 liegen."), 14),
    adjustHeight: z._default(z.boolean(), true),
  })
  .check(
    z.superRefine((s, ctx) => {
      if (!s.showReservations && !s.showBookings) {
        ctx.addIssue({
          code: "custom",
          path: ["showReservations"],
          message: CANTEEN_MODE_MESSAGE,
          params: { code: "PCA_CANTEEN_RESERVATIONS_OR_BOOKINGS_REQUIRED" },
        });
      }
    }),
  );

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

const locationId = z._default(z.nullable(z.string().check(z.minLength(1))), null);

export const WeatherTodaySettings = z.object({
  locationId,
  hours: z._default(whole(3, 24, "Stunden müssen zwischen 3 und 24 liegen."), 12),
  interval: z._default(z.enum(["HOURLY", "MINUTELY_15"]), "HOURLY"),
  compact: z._default(z.boolean(), false),
  fields: z._default(z.array(WeatherField), ["temperature", "rain", "snowfall", "uvIndex", "visibility", "wind"]),
});
export const WeatherForecastSettings = z.object({
  locationId,
  days: z._default(whole(2, 16, "Tage müssen zwischen 2 und 16 liegen."), 5),
  fields: z._default(z.array(WeatherField), [
    "temperature",
    "rain",
    "snowfall",
    "precipitationProbability",
    "uvIndex",
    "wind",
  ]),
});
const OPACITY_MESSAGE = "Deckkraft muss zwischen 30% und 100% liegen.";
export const RainRadarSettings = z.object({
  locationId,
  zoom: z._default(whole(6, 12, "Zoom muss zwischen 6 und 12 liegen."), 8),
  opacity: z._default(
    z
      .number({ error: OPACITY_MESSAGE })
      .check(z.minimum(0.3, { error: OPACITY_MESSAGE }), z.maximum(1, { error: OPACITY_MESSAGE })),
    0.7,
  ),
  frameWindow: z._default(
    z.literal("RADAR_NOWCAST", { error: "Bitte einen gültigen Zeitraum wählen." }),
    "RADAR_NOWCAST",
  ),
  autoPlay: z._default(z.boolean(), true),
  showLegend: z._default(z.boolean(), true),
  showForecast: z._default(z.boolean(), true),
});
export const DAILY_ADVICE_DEFAULT: readonly DailyAdviceKind[] = ["rain", "umbrella", "uv", "airQuality", "sunset"];
export const WeatherDailyAdviceSettings = z.object({
  locationId,
  daySwitchHour: z._default(whole(0, 23, "Umschaltstunde muss zwischen 0 und 23 liegen."), 20),
  visibleAdvice: z._default(z.array(DailyAdviceKind), [...DAILY_ADVICE_DEFAULT]),
  pollenPartRegionId: z._default(z.nullable(z.number().check(z.int())), null),
  ninaArs: z._default(z.nullable(z.string().check(z.regex(/^\d{12}$/))), null),
  // A key it does not know is dropped, not refused: one stored by another version must not block saving.
  thresholds: z.prefault(
    z.object({
      umbrellaPrecipitationProbability: z._default(whole(0, 100), 50),
      umbrellaRainMm: z._default(z.number().check(z.minimum(0), z.maximum(100)), 1),
      sunscreenUvIndex: z._default(z.number().check(z.minimum(0), z.maximum(20)), 3),
      sunscreenSunshineHoursMin: z._default(z.number().check(z.minimum(0), z.maximum(16)), 2),
      sunscreenCloudCoverMax: z._default(whole(0, 100), 80),
      goodEuropeanAqiMax: z._default(whole(0, 500), 50),
      relevantPollenMin: z._default(z.number().check(z.minimum(0), z.maximum(3)), 1),
    }),
    {},
  ),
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

const strictRecords = new WeakMap<z.ZodMiniType, z.ZodMiniType>();
function strictly(record: z.ZodMiniType): z.ZodMiniType {
  let strict = strictRecords.get(record);
  if (!strict) {
    strict = record instanceof z.ZodMiniObject ? z.strictObject(record.shape) : record;
    strictRecords.set(record, strict);
  }
  return strict;
}

/**
 * The first failing check of `settings` against `record`, as German text, or undefined when it passes.
 * Fields are checked in the record's order; an absent field passes with its default. `strict` also
 * refuses fields the record does not know; values that nest deeper than any record always fail.
 */
export function settingsProblem(record: z.ZodMiniType, settings: unknown, strict = false): string | undefined {
  if (!isRecord(settings)) return "Die Einstellungen müssen ein Objekt sein.";
  if (nestsDeeperThan(settings, SETTINGS_MAX_DEPTH)) return "Die Einstellungen sind zu tief verschachtelt.";
  const checked = (strict ? strictly(record) : record).safeParse(settings, { error: germanIssue });
  return checked.success ? undefined : checked.error.issues[0]?.message;
}

/**
 * `settings` read through `record`: every field that is absent or fails its check takes its default,
 * fields the record does not know are dropped. Never fails, so a widget always has whole settings.
 */
export function readSettings<S extends z.ZodMiniType>(record: S, settings: unknown): z.output<S> {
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
export function knownFields(
  record: z.ZodMiniType,
  settings: Readonly<Record<string, unknown>>,
): Record<string, unknown> {
  if (!(record instanceof z.ZodMiniObject)) return { ...settings };
  const shape = record.shape as Record<string, unknown>;
  return Object.fromEntries(Object.entries(settings).filter(([key]) => Object.hasOwn(shape, key)));
}
