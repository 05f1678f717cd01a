import { describe, expect, it } from "vitest";

import {
  FOOTBALL_LEAGUE_IDS,
  readSettings,
  settingsProblem,
  WIDGET_SETTINGS_RECORDS,
  widgetSettingsRecord,
  type WidgetSettingsType,
} from "../src";

const record = (type: WidgetSettingsType) => WIDGET_SETTINGS_RECORDS[type];
const nested = (levels: number) => {
  let value: Record<string, unknown> = {};
  for (let i = 0; i < levels; i++) value = { a: value };
  return value;
};

describe("widget settings records", () => {
  it.each(Object.keys(WIDGET_SETTINGS_RECORDS) as WidgetSettingsType[])(
    "%s: its defaults pass its own strict check",
    (type) => {
      expect(settingsProblem(record(type), record(type).parse({}), true)).toBeUndefined();
    },
  );

  it.each([
    ["timetable.webuntis", { daysAhead: 1_000_000_000 }, false, "Tage im Voraus müssen zwischen 1 und 21 liegen."],
    ["timetable.webuntis", { daysAhead: 7 }, false, undefined],
    ["calendar.agenda", { days: 14 }, false, "Zeitraum muss zwischen 1 und 7 Tagen liegen."],
    ["calendar.agenda", { maxEvents: "3", days: 14 }, false, "Max. Termine muss zwischen 1 und 20 liegen."],
    ["weather.rain-radar", { opacity: 0.2, frameWindow: "X" }, false, "Deckkraft muss zwischen 30% und 100% liegen."],
    ["weather.rain-radar", { frameWindow: "X" }, false, "Bitte einen gültigen Zeitraum wählen."],
    [
      "canteen.pca",
      { showReservations: false, showBookings: false },
      false,
      "Bitte Reservierungen oder Buchungen anzeigen.",
    ],
    ["notes.board", { placeholder: "  " }, false, "Bitte einen Platzhalter eingeben."],
    ["notes.board", { colour: "RED" }, false, undefined],
    ["notes.board", { colour: "RED" }, true, "Unbekannte Einstellung: colour."],
    [
      "weather.daily-advice",
      { thresholds: { umbrellaRainMm: 500 } },
      true,
      "Ungültiger Wert für die Einstellung „thresholds.umbrellaRainMm“.",
    ],
    // A threshold key of another version is dropped, never refused: it must not block saving.
    ["weather.daily-advice", { thresholds: { extra: 1 } }, false, undefined],
    ["notes.board", [], true, "Die Einstellungen müssen ein Objekt sein."],
  ] as const)("%s with %j (strict: %s): %s", (type, settings, strict, expected) => {
    expect(settingsProblem(record(type), settings, strict)).toBe(expected);
  });

  it("refuses settings nested deeper than any record, however deep", () => {
    expect(settingsProblem(record("notes.board"), { x: nested(5000) })).toBe(
      "Die Einstellungen sind zu tief verschachtelt.",
    );
    expect(readSettings(record("notes.board"), { placeholder: nested(5000) })).toEqual(record("notes.board").parse({}));
  });

  it("reads missing and failing fields as their defaults and drops unknown ones", () => {
    expect(readSettings(record("football.matches"), {})).toMatchObject({ leagueIds: [...FOOTBALL_LEAGUE_IDS] });
    expect(readSettings(record("timetable.webuntis"), { daysAhead: 1e9, view: "DAY", extra: 1 })).toEqual({
      ...record("timetable.webuntis").parse({}),
      view: "DAY",
    });
    expect(readSettings(record("canteen.pca"), { showReservations: false, showBookings: false })).toMatchObject({
      showReservations: true,
      showBookings: false,
    });
    expect(readSettings(record("notes.board"), "nonsense")).toEqual(record("notes.board").parse({}));
    expect(widgetSettingsRecord("space.station")).toBeUndefined();
    expect(widgetSettingsRecord("toString")).toBeUndefined();
  });
});
