import { describe, expect, it } from "vitest";

import { addDaysToDateKey, dateKeyFromParts, INVALID_LOCAL_DATE_TIME, zoneDateKey } from "../src";

const at = (iso: string) => new Date(iso);

describe("addDaysToDateKey", () => {
  it.each([
    ["2025-02-28", 1, "2025-03-01"],
    ["2024-02-28", 1, "2024-02-29"],
    ["2025-12-31", 1, "2026-01-01"],
    ["2025-03-01", -1, "2025-02-28"],
    ["2025-03-30", 1, "2025-03-31"],
    ["2025-01-31", 30, "2025-03-02"],
    ["2026-01-01", -365, "2025-01-01"],
  ])("%s plus %d days is %s", (key, days, expected) => {
    expect(addDaysToDateKey(key, days)).toBe(expected);
  });

  it.each([
    ["a day past the month's end", "2025-02-30", 1],
    ["month 13", "2025-13-01", 1],
    ["a key without leading zeros", "2025-1-1", 1],
    ["a moment instead of a key", "2025-01-01T00:00:00Z", 1],
    ["half a day", "2025-01-01", 0.5],
  ])("refuses %s", (_, key, days) => {
    expect(() => addDaysToDateKey(key, days)).toThrow(INVALID_LOCAL_DATE_TIME);
  });
});

describe("zoneDateKey", () => {
  it.each([
    ["Europe/Berlin", "2024-12-31T23:00:00Z", "2025-01-01"],
    ["America/New_York", "2025-01-01T04:59:59Z", "2024-12-31"],
    ["Pacific/Kiritimati", "2025-06-01T10:00:00Z", "2025-06-02"],
  ])("in %s, %s is on %s", (zone, moment, key) => {
    expect(zoneDateKey(at(moment), zone)).toBe(key);
  });

  it("refuses an unknown zone", () => {
    expect(() => zoneDateKey(new Date(), "Nowhere/Town")).toThrow(RangeError);
  });
});

describe("dateKeyFromParts", () => {
  const moment = at("2026-12-17T10:00:00Z");
  it.each([
    ["en-US", "12/17/2026"],
    ["en-CA", null],
    ["de-DE", "17.12.2026"],
    ["sv-SE", null],
    ["en-GB", "17/12/2026"],
    ["ko-KR", null],
  ])("reads the day from the parts of a %s formatter (text %s)", (locale, text) => {
    const format = new Intl.DateTimeFormat(locale, {
      timeZone: "Europe/Berlin",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
    });
    if (text) expect(format.format(moment)).toBe(text);
    expect(dateKeyFromParts(format, moment)).toBe("2026-12-17");
  });
});
