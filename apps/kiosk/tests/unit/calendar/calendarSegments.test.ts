import { describe, expect, it, vi } from "vitest";

// Grid placement follows the device's clock; these cases are written for a German kiosk.
vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import { localDateFromKey, placeEvents, visibleDays } from "../../../src/features/calendar/calendarDays";
import {
  buildSegments,
  type CalendarEventSegment,
  hourRow,
  occupiedHours,
  slotEvent,
} from "../../../src/features/calendar/calendarSegments";
import { makeAllDayEvent, makeEvent } from "./calendarFixtures";

/** "HH:MM" on `day`, or "YYYY-MM-DD HH:MM", as an instant text with the zone's offset. */
function at(day: string, time: string): string {
  const [d, t] = time.includes(" ") ? (time.split(" ") as [string, string]) : [day, time];
  const base = localDateFromKey(d);
  const [h, m] = t.split(":").map(Number) as [number, number];
  return new Date(base.getFullYear(), base.getMonth(), base.getDate(), h, m).toISOString();
}

/** Grid row of a wall time "HH:MM" between 06:00 and 21:00. */
function row(time: string): number {
  const [h, m] = time.split(":").map(Number) as [number, number];
  return hourRow(6) + (h * 60 + m - 360) / 5;
}

type Spec = readonly [id: string, start: string, end: string];
type Expect = Record<string, readonly [from: string, to: string, lane: number, count: number]>;

function layOut(day: string, specs: readonly Spec[], extra: ReturnType<typeof makeEvent>[] = []) {
  const events = [
    ...specs.map(([id, start, end]) => makeEvent({ id, startAt: at(day, start), endAt: at(day, end) })),
    ...extra,
  ];
  return buildSegments(placeEvents(events), [localDateFromKey(day)]);
}

const shape = (segments: CalendarEventSegment[]) =>
  Object.fromEntries(segments.map((s) => [s.event.id, [s.rowStart, s.rowStart + s.rowSpan, s.laneIndex, s.laneCount]]));

const expected = (e: Expect) =>
  Object.fromEntries(Object.entries(e).map(([id, [from, to, lane, count]]) => [id, [row(from), row(to), lane, count]]));

describe("lanes of overlapping events on one day", () => {
  const day = "2026-03-04";
  it.each<[string, readonly Spec[], Expect]>([
    ["a lone event", [["A", "09:00", "10:00"]], { A: ["09:00", "10:00", 0, 1] }],
    [
      "nested events",
      [
        ["A", "09:00", "12:00"],
        ["B", "09:30", "11:00"],
        ["C", "10:00", "10:30"],
      ],
      { A: ["09:00", "12:00", 0, 3], B: ["09:30", "11:00", 1, 3], C: ["10:00", "10:30", 2, 3] },
    ],
    [
      "a chain that only touches keeps one lane",
      [
        ["A", "09:00", "10:00"],
        ["B", "10:00", "11:00"],
        ["C", "11:00", "12:00"],
      ],
      { A: ["09:00", "10:00", 0, 1], B: ["10:00", "11:00", 0, 1], C: ["11:00", "12:00", 0, 1] },
    ],
    [
      "an overlapping chain reuses the freed lane",
      [
        ["A", "09:00", "10:30"],
        ["B", "10:00", "11:30"],
        ["C", "11:00", "12:00"],
      ],
      { A: ["09:00", "10:30", 0, 2], B: ["10:00", "11:30", 1, 2], C: ["11:00", "12:00", 0, 2] },
    ],
    [
      "identical events side by side",
      [
        ["A", "10:00", "11:00"],
        ["B", "10:00", "11:00"],
        ["C", "10:00", "11:00"],
      ],
      { A: ["10:00", "11:00", 0, 3], B: ["10:00", "11:00", 1, 3], C: ["10:00", "11:00", 2, 3] },
    ],
    [
      "a lane freed in the middle of a cluster",
      [
        ["A", "09:00", "11:00"],
        ["B", "09:30", "10:00"],
        ["C", "10:30", "12:00"],
      ],
      { A: ["09:00", "11:00", 0, 2], B: ["09:30", "10:00", 1, 2], C: ["10:30", "12:00", 1, 2] },
    ],
    [
      "a late event beside the long one takes the right half",
      [
        ["A", "09:00", "12:00"],
        ["B", "09:15", "10:00"],
        ["C", "09:30", "10:30"],
        ["D", "11:00", "11:30"],
      ],
      {
        A: ["09:00", "12:00", 0, 3],
        B: ["09:15", "10:00", 1, 3],
        C: ["09:30", "10:30", 2, 3],
        D: ["11:00", "11:30", 1, 2],
      },
    ],
    [
      // Counting direct neighbours alone would give X half the width and let it reach under Y.
      "a left block never reaches under a narrower block on its right",
      [
        ["X", "09:00", "10:00"],
        ["Y", "09:30", "11:00"],
        ["W", "10:00", "11:00"],
        ["Z", "10:30", "11:00"],
      ],
      {
        X: ["09:00", "10:00", 0, 3],
        Y: ["09:30", "11:00", 1, 3],
        W: ["10:00", "11:00", 0, 3],
        Z: ["10:30", "11:00", 2, 3],
      },
    ],
    [
      "two one-minute events in the same five minutes",
      [
        ["A", "10:02", "10:03"],
        ["B", "10:01", "10:04"],
      ],
      { A: ["10:00", "10:05", 0, 2], B: ["10:00", "10:05", 1, 2] },
    ],
    [
      "events reaching past the grid are cut to 06:00 and 21:00",
      [
        ["A", "05:00", "07:00"],
        ["B", "20:00", "23:00"],
        ["C", "22:00", "23:00"],
        ["D", "04:00", "05:30"],
      ],
      { A: ["06:00", "07:00", 0, 1], B: ["20:00", "21:00", 0, 1] },
    ],
    [
      "an end before the start is a moment at the start, given a quarter hour to be read",
      [
        ["A", "10:00", "09:00"],
        ["B", "10:00", "11:00"],
        ["C", "12:00", "12:00"],
        ["D", "12:10", "12:30"],
      ],
      {
        A: ["10:00", "10:15", 0, 2],
        B: ["10:00", "11:00", 1, 2],
        C: ["12:00", "12:15", 0, 2],
        D: ["12:10", "12:30", 1, 2],
      },
    ],
    [
      "a moment before 06:00 or from 21:00 has no block; one just before 21:00 ends with the grid",
      [
        ["A", "05:59", "05:00"],
        ["B", "21:00", "20:00"],
        ["C", "20:59", "20:00"],
      ],
      { C: ["20:55", "21:00", 0, 1] },
    ],
  ])("%s", (_name, specs, want) => {
    expect(shape(layOut(day, specs))).toEqual(expected(want));
  });

  it("all-day events take no lane in the time grid", () => {
    const segments = layOut(day, [["A", "10:00", "11:00"]], [makeAllDayEvent("D", "2026-03-04", "2026-03-05")]);
    expect(shape(segments)).toEqual(expected({ A: ["10:00", "11:00", 0, 1] }));
  });
});

describe("events across midnight and daylight-saving changes", () => {
  it.each<[string, string, readonly Spec[], Record<string, Expect>]>([
    [
      "an evening running into the night",
      "2026-03-04",
      [
        ["A", "20:00", "2026-03-05 02:00"],
        ["B", "2026-03-04 23:00", "2026-03-05 07:00"],
        ["C", "2026-03-05 06:30", "2026-03-05 07:30"],
      ],
      {
        "2026-03-04": { A: ["20:00", "21:00", 0, 1] },
        "2026-03-05": { B: ["06:00", "07:00", 0, 2], C: ["06:30", "07:30", 1, 2] },
      },
    ],
    [
      "the day the clocks go forward (23 hours)",
      "2026-03-29",
      [
        ["A", "10:00", "11:00"],
        ["B", "2026-03-29 01:00", "2026-03-29 07:00"],
        ["C", "06:30", "08:00"],
        ["D", "20:30", "2026-03-30 01:00"],
      ],
      {
        "2026-03-29": {
          A: ["10:00", "11:00", 0, 1],
          B: ["06:00", "07:00", 0, 2],
          C: ["06:30", "08:00", 1, 2],
          D: ["20:30", "21:00", 0, 1],
        },
      },
    ],
    [
      "the day the clocks go back (25 hours)",
      "2026-10-25",
      [
        ["A", "10:00", "11:00"],
        ["B", "2026-10-24 22:00", "2026-10-25 06:30"],
        ["C", "20:00", "2026-10-26 00:00"],
      ],
      {
        "2026-10-24": {},
        "2026-10-25": { A: ["10:00", "11:00", 0, 1], B: ["06:00", "06:30", 0, 1], C: ["20:00", "21:00", 0, 1] },
        "2026-10-26": {},
      },
    ],
  ])("%s", (_name, day, specs, perDay) => {
    const events = specs.map(([id, start, end]) => makeEvent({ id, startAt: at(day, start), endAt: at(day, end) }));
    const days = Object.keys(perDay).map(localDateFromKey);
    const segments = buildSegments(placeEvents(events), days);
    Object.keys(perDay).forEach((key, dayIndex) => {
      expect(shape(segments.filter((s) => s.dayIndex === dayIndex)), key).toEqual(expected(perDay[key]!));
    });
  });

  it("a week keeps each day's lanes apart and lists days in the order first seen", () => {
    const days = visibleDays("WEEK", localDateFromKey("2026-03-04"));
    const events = [
      makeEvent({ id: "thu", startAt: at("2026-03-05", "09:00"), endAt: at("2026-03-05", "10:00") }),
      makeEvent({ id: "mon", startAt: at("2026-03-02", "09:00"), endAt: at("2026-03-02", "10:00") }),
      makeEvent({ id: "mon2", startAt: at("2026-03-02", "09:30"), endAt: at("2026-03-02", "10:00") }),
    ];
    const segments = buildSegments(placeEvents(events), days);
    expect(segments.map((s) => [s.event.id, s.dayIndex, s.laneIndex, s.laneCount])).toEqual([
      ["thu", 3, 0, 1],
      ["mon", 0, 0, 2],
      ["mon2", 0, 1, 2],
    ]);
  });
});

describe("no two blocks share any width while their times overlap", () => {
  // Small deterministic generator, so a failing layout can be replayed.
  function random(seed: number) {
    let s = seed;
    return () => {
      s = (s * 1103515245 + 12345) % 2 ** 31;
      return s / 2 ** 31;
    };
  }

  it.each([1, 2, 3, 4, 5, 6, 7, 8])("random day %i", (seed) => {
    const rnd = random(seed);
    const events = Array.from({ length: 40 }, (_, i) => {
      const start = 300 + Math.floor(rnd() * 1000);
      const length = Math.floor(rnd() * 180) - 10;
      const time = (m: number) => `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;
      return makeEvent({
        id: `e${i}`,
        startAt: at("2026-03-04", time(start)),
        endAt: at("2026-03-04", time(Math.min(start + length, 1439))),
      });
    });
    const segments = buildSegments(placeEvents(events), [localDateFromKey("2026-03-04")]);
    expect(segments.length).toBeGreaterThan(20);
    for (const a of segments) {
      expect(a.laneIndex).toBeLessThan(a.laneCount);
      for (const b of segments) {
        if (a === b || a.rowStart >= b.rowStart + b.rowSpan || b.rowStart >= a.rowStart + a.rowSpan) continue;
        const [left, right] = a.laneIndex < b.laneIndex ? [a, b] : [b, a];
        expect(left.laneIndex).not.toBe(right.laneIndex);
        expect((left.laneIndex + 1) / left.laneCount).toBeLessThanOrEqual(right.laneIndex / right.laneCount + 1e-9);
      }
    }
  });
});

describe("slots and occupied hours", () => {
  const day = "2026-03-04";
  const events = [
    makeEvent({ id: "long", startAt: at(day, "09:30"), endAt: at(day, "11:30") }),
    makeEvent({ id: "late", startAt: at(day, "10:45"), endAt: at(day, "11:00") }),
    makeEvent({ id: "night", startAt: at(day, "22:00"), endAt: at(day, "23:00") }),
    makeEvent({ id: "prev", startAt: at("2026-03-03", "13:00"), endAt: at(day, "13:30") }),
    makeAllDayEvent("allday", day, "2026-03-05"),
  ];
  const placed = placeEvents(events);

  it.each([
    [9, "long"],
    [10, "late"],
    [11, undefined],
    [13, undefined],
    [22, "night"],
  ])("the slot of %i:00 selects %s", (hour, id) => {
    expect(slotEvent(placed, localDateFromKey(day), hour)?.id).toBe(id);
  });

  it("hours outside the grid never count as occupied", () => {
    const segments = buildSegments(placed, [localDateFromKey(day)]);
    expect([...occupiedHours(segments)].sort((a, b) => a - b)).toEqual([6, 7, 8, 9, 10, 11, 12, 13]);
  });
});
