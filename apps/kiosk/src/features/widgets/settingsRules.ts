// The checks a widget's settings draft must pass before it is saved, per widget type.
import type { Calendar, Profile, TimetableSummary, WeatherLocation, Widget, WidgetType } from "@pellora/contracts";

/** The lists the settings forms choose from, filled by the board while it is edited. */
export interface WidgetSettingsData {
  locations: readonly WeatherLocation[];
  calendars: readonly Calendar[];
  timetables: readonly TimetableSummary[];
  users: readonly Profile[];
}

export type SettingsDraft = Readonly<Record<string, unknown>>;
/** An error text, or undefined when the draft may be saved. */
export type SettingsCheck = (
  title: string,
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
) => string | undefined;

export function validateWidgetTitle(title: string): string | undefined {
  return title.trim() === "" ? "Bitte einen Namen eingeben." : undefined;
}

/** A field that is absent takes `fallback`; a present one must be a number in [min, max] (whole unless told). */
function inRange(value: unknown, fallback: number, min: number, max: number, whole = true): boolean {
  const v = value === undefined ? fallback : value;
  return typeof v === "number" && Number.isFinite(v) && v >= min && v <= max && (!whole || Number.isInteger(v));
}

type Rule = (draft: SettingsDraft, data: WidgetSettingsData | null | undefined) => string | undefined;

const range =
  (field: string, fallback: number, min: number, max: number, message: string, whole = true): Rule =>
  (draft) =>
    inRange(draft[field], fallback, min, max, whole) ? undefined : message;

const nonEmptyList =
  (field: string, message: string): Rule =>
  (draft) => {
    const v = draft[field];
    return Array.isArray(v) && v.length > 0 ? undefined : message;
  };

const oneOf =
  (field: string, allowed: readonly string[], message: string): Rule =>
  (draft) => {
    const v = draft[field];
    return v === undefined || (typeof v === "string" && allowed.includes(v)) ? undefined : message;
  };

const RULES: Readonly<Record<WidgetType, readonly Rule[]>> = {
  "tasks.today": [],
  "routines.today": [],
  "parent.verifications": [],
  "notes.board": [
    (draft) => {
      const v = draft.placeholder;
      return v !== undefined && (typeof v !== "string" || v.trim() === "")
        ? "Bitte einen Platzhalter eingeben."
        : undefined;
    },
  ],
  "calendar.agenda": [
    range("maxEvents", 5, 1, 20, "Max. Termine muss zwischen 1 und 20 liegen."),
    range("showOverdueMinutes", 60, 0, 240, "Vergangene Termine müssen zwischen 0 und 240 Minuten liegen."),
    range("days", 7, 1, 7, "Zeitraum muss zwischen 1 und 7 Tagen liegen."),
  ],
  "calendar.view": [],
  "timetable.view": [
    (_draft, data) => (data && data.timetables.length === 0 ? "Kein Stundenplan verfügbar." : undefined),
    oneOf("orientation", ["HORIZONTAL", "VERTICAL"], "Bitte eine gültige Ausrichtung wählen."),
  ],
  "timetable.webuntis": [range("daysAhead", 14, 1, 21, "Tage im Voraus müssen zwischen 1 und 21 liegen.")],
  "library.loans": [
    nonEmptyList("accountIds", "Bitte mindestens einen LMSCloud-Ausweis auswählen."),
    range("dueWithinDays", 30, 0, 365, "Rückgaben bis in Tage muss zwischen 0 und 365 liegen."),
  ],
  "canteen.pca": [
    nonEmptyList("integrationIds", "Bitte mindestens eine PCA-Kantinenverbindung auswählen."),
    (draft) =>
      draft.showReservations === false && draft.showBookings === false
        ? "Bitte Reservierungen oder Buchungen anzeigen."
        : undefined,
    range("bookingDays", 14, 1, 30, "Buchungen der letzten Tage muss zwischen 1 und 30 liegen."),
  ],
  "weather.today-hourly": [range("hours", 12, 3, 24, "Stunden müssen zwischen 3 und 24 liegen.")],
  "weather.multi-day": [range("days", 5, 2, 16, "Tage müssen zwischen 2 und 16 liegen.")],
  "weather.daily-advice": [range("daySwitchHour", 20, 0, 23, "Umschaltstunde muss zwischen 0 und 23 liegen.")],
  "weather.rain-radar": [
    range("zoom", 8, 6, 12, "Zoom muss zwischen 6 und 12 liegen."),
    range("opacity", 0.7, 0.3, 1, "Deckkraft muss zwischen 30% und 100% liegen.", false),
    oneOf("frameWindow", ["RADAR_NOWCAST"], "Bitte einen gültigen Zeitraum wählen."),
  ],
  "football.matches": [],
  "stars.summary": [],
};

/** The settings check of `type`: the title first, then the type's own rules in order. */
export function settingsCheckFor(type: WidgetType): SettingsCheck {
  const rules = RULES[type];
  return (title, draft, data) => {
    const titleError = validateWidgetTitle(title);
    if (titleError) return titleError;
    for (const rule of rules) {
      const error = rule(draft, data);
      if (error) return error;
    }
    return undefined;
  };
}

/** A timetable widget's draft names a timetable that exists, where there is one. */
export function normalizeTimetableDraft(
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
): SettingsDraft {
  const first = data?.timetables[0];
  if (!first) return draft;
  const id = draft.timetableId;
  const known = typeof id === "string" && data.timetables.some((t) => t.timetable.id === id);
  return known ? draft : { ...draft, timetableId: first.timetable.id };
}

export type { Profile, TimetableSummary, Widget };
