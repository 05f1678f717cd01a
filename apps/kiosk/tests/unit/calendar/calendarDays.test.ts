import { describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { CalendarViewMode } from "@pellora/contracts";

import {
  eventsOfDay,
  liesOnDay,
  localDateFromKey,
  localDateKey,
  placeEvents,
  shiftReferenceDate,
  visibleDays,
} from "../../../src/features/calendar/calendarDays";
import { makeAllDayEvent, makeEvent } from "./calendarFixtures";

const keys = (days: Date[]) => days.map(localDateKey);

describe("visible days", () => {
  it.each<[CalendarViewMode, string, string, string, number]>([
    ["DAY", "2026-03-04", "2026-03-04", "2026-03-04", 1],
    ["WEEK", "2026-03-04", "2026-03-02", "2026-03-08", 7],
    ["WEEK", "2026-03-08", "2026-03-02", "2026-03-08", 7],
    ["WEEK", "2026-03-02", "2026-03-02", "2026-03-08", 7],
    // June 2026 starts on a Monday: the grid starts with the 1st.
    ["MONTH", "2026-06-17", "2026-06-01", "2026-07-12", 42],
    ["MONTH", "2026-03-31", "2026-02-23", "2026-04-05", 42],
    ["MONTH", "2026-02-10", "2026-01-26", "2026-03-08", 42],
  ])("%s of %s runs from %s to %s", (mode, ref, first, last, count) => {
    const days = visibleDays(mode, new Date(`${ref}T15:30:00`));
    expect(days).toHaveLength(count);
    expect(localDateKey(days[0]!)).toBe(first);
    expect(localDateKey(days.at(-1)!)).toBe(last);
    expect(days.every((d) => d.getHours() === 0 && d.getMinutes() === 0)).toBe(true);
  });

  it("a week across the clock change still has seven midnights", () => {
    expect(keys(visibleDays("WEEK", localDateFromKey("2026-10-25")))).toEqual([
      "2026-10-19",
      "2026-10-20",
      "2026-10-21",
      "2026-10-22",
      "2026-10-23",
      "2026-10-24",
      "2026-10-25",
    ]);
  });

  it("the year shows no days", () => {
    expect(visibleDays("YEAR", new Date())).toEqual([]);
  });
});

describe("moving the reference date", () => {
  it.each<[CalendarViewMode, string, 1 | -1, string]>([
    ["DAY", "2026-03-01T10:15:00", -1, "2026-02-28T10:15:00"],
    ["DAY", "2026-03-28T10:15:00", 1, "2026-03-29T10:15:00"],
    ["WEEK", "2026-03-04T08:00:00", 1, "2026-03-11T08:00:00"],
    ["WEEK", "2026-03-04T08:00:00", -1, "2026-02-25T08:00:00"],
    ["MONTH", "2026-01-31T09:00:00", 1, "2026-03-03T09:00:00"],
    ["MONTH", "2024-01-31T09:00:00", 1, "2024-03-02T09:00:00"],
    ["MONTH", "2026-03-15T09:00:00", -1, "2026-02-15T09:00:00"],
    ["YEAR", "2026-03-04T09:00:00", -1, "2025-03-04T09:00:00"],
    ["YEAR", "2024-02-29T09:00:00", 1, "2025-03-01T09:00:00"],
  ])("%s from %s by %i gives %s", (mode, from, step, to) => {
    expect(shiftReferenceDate(mode, new Date(from), step).getTime()).toBe(new Date(to).getTime());
  });
});

describe("which day an event lies on", () => {
  const day = (key: string) => localDateFromKey(key);
  const on = (event: ReturnType<typeof makeEvent>, key: string) => liesOnDay(placeEvents([event])[0]!, day(key));

  it.each([
    ["an all-day event with its end on its start", makeAllDayEvent("a", "2026-03-02", "2026-03-02"), []],
    [
      "an all-day event from 2 to 4 March",
      makeAllDayEvent("a", "2026-03-02", "2026-03-04"),
      ["2026-03-02", "2026-03-03"],
    ],
    ["an all-day event ending before it starts", makeAllDayEvent("a", "2026-03-03", "2026-03-01"), ["2026-03-03"]],
    [
      "a timed event from 22:00 to 23:00",
      makeEvent({ id: "t", startAt: "2026-03-02T22:00:00+01:00", endAt: "2026-03-02T23:00:00+01:00" }),
      ["2026-03-02"],
    ],
    [
      "a timed event ending at midnight",
      makeEvent({ id: "t", startAt: "2026-03-02T22:00:00+01:00", endAt: "2026-03-03T00:00:00+01:00" }),
      ["2026-03-02"],
    ],
    [
      "a timed event over two nights",
      makeEvent({ id: "t", startAt: "2026-03-01T20:00:00+01:00", endAt: "2026-03-03T08:00:00+01:00" }),
      ["2026-03-01", "2026-03-02", "2026-03-03"],
    ],
    [
      "a timed event ending before it starts",
      makeEvent({ id: "t", startAt: "2026-03-02T10:00:00+01:00", endAt: "2026-03-01T10:00:00+01:00" }),
      ["2026-03-02"],
    ],
    [
      "a timed event without a readable end",
      makeEvent({ id: "t", startAt: "2026-03-03T00:00:00+01:00", endAt: "bald" }),
      ["2026-03-03"],
    ],
  ])("%s", (_name, event, want) => {
    const candidates = ["2026-02-28", "2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"];
    expect(candidates.filter((key) => on(event, key))).toEqual(want);
  });

  it("an event whose start cannot be read is left out instead of breaking the grid", () => {
    const placed = placeEvents([
      makeEvent({ id: "bad", startAt: "", endAt: "2026-03-02T10:00:00+01:00" }),
      makeAllDayEvent("bad-day", "irgendwann", "2026-03-03"),
      makeEvent({ id: "ok", startAt: "2026-03-02T10:00:00+01:00", endAt: "2026-03-02T11:00:00+01:00" }),
    ]);
    expect(placed.map((p) => p.event.id)).toEqual(["ok"]);
  });

  it("a day lists all-day events first, then by start time", () => {
    const events = [
      makeEvent({ id: "late", startAt: "2026-03-02T18:00:00+01:00", endAt: "2026-03-02T19:00:00+01:00" }),
      makeAllDayEvent("trip", "2026-03-01", "2026-03-04"),
      makeEvent({ id: "early", startAt: "2026-03-02T07:00:00+01:00", endAt: "2026-03-02T08:00:00+01:00" }),
      makeAllDayEvent("birthday", "2026-03-02", "2026-03-03"),
      makeEvent({ id: "other-day", startAt: "2026-03-03T07:00:00+01:00", endAt: "2026-03-03T08:00:00+01:00" }),
    ];
    expect(eventsOfDay(placeEvents(events), day("2026-03-02")).map((p) => p.event.id)).toEqual([
      "trip",
      "birthday",
      "early",
      "late",
    ]);
  });
});
