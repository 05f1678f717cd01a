import { afterEach, describe, expect, it } from "vitest";

import {
  INVALID_LOCAL_DATE_TIME,
  msUntilNextMidnight,
  toDateKey,
  zoneDateKey,
  zonedDateTimeToInstant,
  zoneOffsetMs,
} from "../../src/lib/dates";
import { setFamilyZone } from "../../src/lib/familyZone";

const at = (iso: string) => new Date(iso);
const HOUR = 3_600_000;

describe("msUntilNextMidnight", () => {
  it.each([
    // zone, now (UTC), expected wait
    ["Europe/Berlin", "2025-01-15T22:59:59.500Z", 1500], // 23:59:59.500 CET
    ["Europe/Berlin", "2025-01-14T23:00:00.000Z", 24 * HOUR + 1000], // 00:00 CET, an ordinary day
    ["Europe/Berlin", "2025-07-14T22:00:00.000Z", 24 * HOUR + 1000], // 00:00 CEST
    ["Europe/Berlin", "2025-03-29T23:00:00.000Z", 23 * HOUR + 1000], // clocks go forward that night
    ["Europe/Berlin", "2025-10-25T22:00:00.000Z", 25 * HOUR + 1000], // clocks go back that night
    ["Europe/Berlin", "2025-03-30T00:30:00.000Z", 21.5 * HOUR + 1000], // 01:30 CET, just before the jump
    ["Europe/Berlin", "2025-10-26T00:30:00.000Z", 22.5 * HOUR + 1000], // first 02:30 CEST
    ["Europe/Berlin", "2025-10-26T01:30:00.000Z", 21.5 * HOUR + 1000], // second 02:30, now CET
    ["America/New_York", "2025-03-09T05:00:00.000Z", 23 * HOUR + 1000], // 00:00 EST, forward at 02:00
    ["America/New_York", "2025-11-02T04:00:00.000Z", 25 * HOUR + 1000], // 00:00 EDT, back at 02:00
    ["America/New_York", "2025-11-02T06:30:00.000Z", 22.5 * HOUR + 1000], // the second 01:30
    ["America/New_York", "2025-03-10T03:59:59.000Z", 2000], // 23:59:59 EDT
    // Santiago skips its own midnight: 2024-09-08 begins at 01:00 -03, i.e. 04:00 UTC.
    ["America/Santiago", "2024-09-07T04:00:00.000Z", 24 * HOUR + 1000],
    ["America/Santiago", "2024-09-08T03:00:00.000Z", HOUR + 1000], // 23:00 -04 the evening before
    ["Asia/Kolkata", "2025-01-01T18:29:00.000Z", 60_000 + 1000], // half-hour zone
    ["Australia/Lord_Howe", "2025-10-04T13:30:00.000Z", 23.5 * HOUR + 1000], // 00:00, half-hour jump
  ])("%s at %s waits %d ms", (zone, now, expected) => {
    expect(msUntilNextMidnight(at(now), zone)).toBe(expected);
  });

  it("never waits less than a second, however close to midnight", () => {
    for (const ms of [0, 1, 499, 999]) {
      const now = new Date(Date.UTC(2025, 0, 15, 23, 0, 0) - ms); // before 00:00 CET
      expect(msUntilNextMidnight(now, "Europe/Berlin")).toBeGreaterThanOrEqual(1000);
    }
  });

  it("counts in the device's zone when the zone name is unknown", () => {
    const now = at("2025-01-15T12:00:00.000Z");
    expect(msUntilNextMidnight(now, "Mars/Olympus")).toBe(
      msUntilNextMidnight(now, Intl.DateTimeFormat().resolvedOptions().timeZone),
    );
  });
});

describe("zone helpers", () => {
  it.each([
    ["Europe/Berlin", "2025-03-30T00:59:59Z", "2025-03-30", HOUR],
    ["Europe/Berlin", "2025-03-30T01:00:00Z", "2025-03-30", 2 * HOUR],
    ["Europe/Berlin", "2024-12-31T23:00:00Z", "2025-01-01", HOUR],
    ["America/New_York", "2025-01-01T04:59:59Z", "2024-12-31", -5 * HOUR],
    ["America/New_York", "2025-07-01T04:00:00Z", "2025-07-01", -4 * HOUR],
    ["Asia/Kolkata", "2025-06-01T00:00:00Z", "2025-06-01", 5.5 * HOUR],
  ])("%s at %s is on %s with offset %d", (zone, moment, key, offset) => {
    expect(zoneDateKey(at(moment), zone)).toBe(key);
    expect(zoneOffsetMs(at(moment), zone)).toBe(offset);
  });

  it.each([
    ["2025-03-30", "00:00:00", "Europe/Berlin", "2025-03-29T23:00:00.000Z"],
    ["2025-03-30", "02:30:00", "Europe/Berlin", "2025-03-30T01:30:00.000Z"], // skipped: 03:30 CEST
    // Shown twice: one of the two moments.
    ["2025-10-26", "02:30:00", "Europe/Berlin", "2025-10-26T01:30:00.000Z"],
    ["2025-11-02", "01:30:00", "America/New_York", "2025-11-02T05:30:00.000Z"],
    // Havana shows midnight twice when its clocks go back at 01:00: the day begins at the first.
    ["2025-11-02", "00:00:00", "America/Havana", "2025-11-02T04:00:00.000Z"],
    ["2024-09-08", "00:00:00", "America/Santiago", "2024-09-08T04:00:00.000Z"],
    ["2024-02-29", "23:59:59", "UTC", "2024-02-29T23:59:59.000Z"],
  ])("%s %s in %s is %s", (key, time, zone, iso) => {
    expect(zonedDateTimeToInstant(key, time, zone).toISOString()).toBe(iso);
  });

  it.each([
    ["2025-00-10", "00:00:00"],
    ["2025-01-00", "00:00:00"],
    ["0000-01-01", "00:00:00"],
    ["2025-02-29", "00:00:00"],
    ["2025-13-01", "00:00:00"],
    ["2025-1-1", "00:00:00"],
    ["2025-01-01", "24:00:00"],
    ["2025-01-01", "12:60:00"],
    ["2025-01-01", "12:00"],
    ["", ""],
  ])("refuses %j %j", (key, time) => {
    expect(() => zonedDateTimeToInstant(key, time, "Europe/Berlin")).toThrow(INVALID_LOCAL_DATE_TIME);
  });

  it("refuses an unknown zone", () => {
    expect(() => zoneDateKey(new Date(), "Nowhere/Town")).toThrow(RangeError);
    expect(() => zoneOffsetMs(new Date(), "")).toThrow(RangeError);
  });
});

describe("toDateKey", () => {
  const savedTz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = savedTz;
    setFamilyZone(null);
  });

  it.each(["Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "Pacific/Pago_Pago", "UTC"])(
    "reads the family's date whatever the device's zone (%s)",
    (tz) => {
      process.env.TZ = tz;
      // 23:30 UTC is already the next day in Berlin.
      expect(toDateKey(at("2025-03-04T23:30:00Z"))).toBe("2025-03-05");
      expect(toDateKey(at("2025-12-31T22:59:59Z"))).toBe("2025-12-31");
      setFamilyZone("America/New_York");
      expect(toDateKey(at("2025-03-05T04:30:00Z"))).toBe("2025-03-04");
    },
  );
});
