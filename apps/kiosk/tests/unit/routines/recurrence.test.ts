// Recurrence of routine templates: reading a stored rule into the form and writing it back, the
// list's chip, the description of other rules and the next days, across end dates and a change
// of daylight saving time.
import { describe, expect, it } from "vitest";

import {
  describeRule,
  nextDays,
  readRecurrence,
  recurrenceChip,
  writeRecurrence,
} from "../../../src/features/routines/recurrence";

describe("reading and writing a rule", () => {
  const cases: [rule: string | null, mode: string, days: string[], written: string | null][] = [
    ["FREQ=DAILY", "daily", ["MO", "TU", "WE", "TH", "FR"], "FREQ=DAILY"],
    [
      "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
      "weekdays",
      ["MO", "TU", "WE", "TH", "FR"],
      "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
    ],
    ["FREQ=WEEKLY;BYDAY=FR,MO,TU,WE,TH", "custom", ["FR", "MO", "TU", "WE", "TH"], "FREQ=WEEKLY;BYDAY=FR,MO,TU,WE,TH"],
    ["FREQ=WEEKLY;BYDAY=SA,SU", "custom", ["SA", "SU"], "FREQ=WEEKLY;BYDAY=SA,SU"],
    [null, "custom", ["MO", "TU", "WE", "TH", "FR"], "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"],
    // Rules the three modes cannot write are kept as they are, not turned into Monday to Friday.
    ["FREQ=MONTHLY;BYMONTHDAY=1", "keep", ["MO", "TU", "WE", "TH", "FR"], "FREQ=MONTHLY;BYMONTHDAY=1"],
    ["FREQ=WEEKLY;BYDAY=MO;UNTIL=20260630T000000Z", "keep", ["MO"], "FREQ=WEEKLY;BYDAY=MO;UNTIL=20260630T000000Z"],
    ["FREQ=WEEKLY;INTERVAL=2;BYDAY=SA", "keep", ["SA"], "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA"],
  ];
  it.each(cases)("%s opens as %s and saves unchanged", (rule, mode, days, written) => {
    const read = readRecurrence(rule);
    expect(read).toEqual({ mode, customDays: days });
    expect(writeRecurrence(read.mode, read.customDays, rule)).toBe(written);
  });

  it("writes custom days in the order they were ticked", () => {
    expect(writeRecurrence("custom", ["FR", "MO"], null)).toBe("FREQ=WEEKLY;BYDAY=FR,MO");
  });
});

describe("the list's chip and the description of other rules", () => {
  it.each([
    ["FREQ=DAILY", "Täglich"],
    ["FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "Mo-Fr"],
    ["FREQ=WEEKLY;BYDAY=SA,SU", "Sa, So"],
    ["FREQ=WEEKLY;BYDAY=TH,TU", "Do, Di"],
    [null, "Keine Wiederholung"],
    ["FREQ=MONTHLY;BYMONTHDAY=1", "Monatlich am 1."],
    ["FREQ=MONTHLY;BYDAY=-1FR", "Monatlich am letzter Fr"],
    ["FREQ=WEEKLY;INTERVAL=2;BYDAY=SA", "Alle 2 Wochen am Sa"],
    ["FREQ=WEEKLY;BYDAY=MO;UNTIL=20260630T000000Z", "Wöchentlich am Mo, bis 30.06.2026"],
    ["FREQ=DAILY;COUNT=5", "Täglich, 5-mal"],
    ["FREQ=SOMETIMES", "Unbekannte Wiederholung"],
  ])("%s reads %s", (rule, text) => {
    expect(recurrenceChip(rule)).toBe(text);
  });

  it("describes a rule without a frequency as unknown", () => {
    expect(describeRule("BYDAY=MO")).toBe("Unbekannte Wiederholung");
  });
});

describe("the next days a rule falls on", () => {
  const thursday = { year: 2026, month: 3, day: 26 };
  it.each([
    ["FREQ=DAILY", thursday, ["2026-03-26", "2026-03-27", "2026-03-28", "2026-03-29", "2026-03-30"]],
    // Berlin moves to summer time on 29 March 2026: the days stay the calendar's days.
    ["FREQ=WEEKLY;BYDAY=SU,MO", thursday, ["2026-03-29", "2026-03-30", "2026-04-05", "2026-04-06", "2026-04-12"]],
    [
      "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
      { year: 2026, month: 10, day: 23 },
      ["2026-10-23", "2026-10-26", "2026-10-27", "2026-10-28", "2026-10-29"],
    ],
    [
      "FREQ=MONTHLY;BYMONTHDAY=31",
      { year: 2026, month: 1, day: 15 },
      ["2026-01-31", "2026-03-31", "2026-05-31", "2026-07-31", "2026-08-31"],
    ],
    ["FREQ=WEEKLY;BYDAY=MO;UNTIL=20260410T000000Z", thursday, ["2026-03-30", "2026-04-06"]],
    ["FREQ=WEEKLY;BYDAY=MO;UNTIL=20260301T000000Z", thursday, []],
    ["kein Regeltext", thursday, []],
  ])("%s from %o", (rule, from, days) => {
    expect(nextDays(rule, from)).toEqual(days);
  });
});
