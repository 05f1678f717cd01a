// The settings record of every widget type. A field the core's answer lacks takes its default
// when the record is read, so a widget always sees every field.
import { z } from "zod";

const whole = (min: number, max: number) => z.number().int().min(min).max(max);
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
export const NotesBoardSettings = z.object({
  boardId: z.string().min(1).default("default"),
  accent: z.enum(NOTE_ACCENTS).default("YELLOW"),
  placeholder: z.string().trim().min(1).max(120).default("Nachricht schreiben..."),
  adjustHeight: z.boolean().default(false),
  allowAnonymous: z.boolean().default(false),
});

export const FOOTBALL_DATES = ["YESTERDAY", "TODAY", "TOMORROW"] as const;
/** The built-in leagues' ids, in their order. */
export const FOOTBALL_LEAGUE_IDS = [78, 79, 81, 2] as const;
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
  maxEvents: whole(1, 20).default(5),
  showOverdueMinutes: whole(0, 240).default(60),
  days: whole(1, 7).default(7),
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
  orientation: z.enum(ORIENTATIONS).default("HORIZONTAL"),
});
export const WebuntisTimetableSettings = z.object({
  connectionId: z.string().default(""),
  view: z.enum(["DAY", "WEEK"]).default("WEEK"),
  orientation: z.enum(ORIENTATIONS).default("HORIZONTAL"),
  highlightChanges: z.boolean().default(true),
  separateTimes: z.boolean().default(false),
  daysAhead: whole(1, 21).default(14),
  adjustHeight: z.boolean().default(false),
});

export const LibraryLoansSettings = z.object({
  accountIds: ids.default([]),
  dueWithinDays: whole(0, 365).default(30),
  showOverview: z.boolean().default(true),
  expandable: z.boolean().default(false),
  adjustHeight: z.boolean().default(true),
});
export const PcaCanteenSettings = z
  .object({
    integrationIds: ids.default([]),
    showReservations: z.boolean().default(true),
    showBookings: z.boolean().default(true),
    bookingDays: whole(1, 30).default(14),
    adjustHeight: z.boolean().default(true),
  })
  .superRefine((s, ctx) => {
    if (!s.showReservations && !s.showBookings) {
      ctx.addIssue({
        code: "custom",
        path: ["showReservations"],
        message: "PCA_CANTEEN_RESERVATIONS_OR_BOOKINGS_REQUIRED",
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
  hours: whole(3, 24).default(12),
  interval: z.enum(["HOURLY", "MINUTELY_15"]).default("HOURLY"),
  compact: z.boolean().default(false),
  fields: z.array(WeatherField).default(["temperature", "rain", "snowfall", "uvIndex", "visibility", "wind"]),
});
export const WeatherForecastSettings = z.object({
  locationId,
  days: whole(2, 16).default(5),
  fields: z
    .array(WeatherField)
    .default(["temperature", "rain", "snowfall", "precipitationProbability", "uvIndex", "wind"]),
});
export const RainRadarSettings = z.object({
  locationId,
  zoom: whole(6, 12).default(8),
  frameWindow: z.literal("RADAR_NOWCAST").default("RADAR_NOWCAST"),
  autoPlay: z.boolean().default(true),
  opacity: z.number().min(0.3).max(1).default(0.7),
  showLegend: z.boolean().default(true),
  showForecast: z.boolean().default(true),
});
export const DAILY_ADVICE_DEFAULT: readonly DailyAdviceKind[] = ["rain", "umbrella", "uv", "airQuality", "sunset"];
export const WeatherDailyAdviceSettings = z.object({
  locationId,
  daySwitchHour: whole(0, 23).default(20),
  visibleAdvice: z.array(DailyAdviceKind).default([...DAILY_ADVICE_DEFAULT]),
  pollenPartRegionId: z.number().int().nullable().default(null),
  ninaArs: z
    .string()
    .regex(/^\d{12}$/)
    .nullable()
    .default(null),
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

/** Each widget type's settings record. */
export const WIDGET_SETTINGS_RECORDS = {
  "tasks.today": TasksTodaySettings,
  "routines.today": RoutinesTodaySettings,
  "parent.verifications": ParentVerificationsSettings,
  "notes.board": NotesBoardSettings,
  "calendar.agenda": CalendarAgendaSettings,
  "calendar.view": CalendarViewSettings,
  "timetable.view": TimetableSettings,
  "timetable.webuntis": WebuntisTimetableSettings,
  "library.loans": LibraryLoansSettings,
  "canteen.pca": PcaCanteenSettings,
  "weather.today-hourly": WeatherTodaySettings,
  "weather.multi-day": WeatherForecastSettings,
  "weather.daily-advice": WeatherDailyAdviceSettings,
  "weather.rain-radar": RainRadarSettings,
  "football.matches": FootballSettings,
  "stars.summary": StarsSummarySettings,
} as const;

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
