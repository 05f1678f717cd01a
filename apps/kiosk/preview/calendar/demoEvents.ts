// Demo events of the example family around a reference date, as the stand-in core serves
// them, and a generator of many events for the render benchmark.
import type { CalendarEvent } from "@pellora/contracts";

import { demoCalendars } from "../../../../tools/core-standin/src/seed/calendar";
import { demoPeople } from "../../../../tools/core-standin/src/seed/people";
import { addLocalDays, visibleDays } from "../../src/features/calendar/calendarDays";
import { toDateKey } from "../../src/lib/dates";
import { makeCalendar, makeEvent } from "../../tests/unit/calendar/calendarFixtures";

/** The stand-in's demo weeks around `reference`. */
export function demoFamilyEvents(reference: Date): CalendarEvent[] {
  return demoCalendars(demoPeople(), reference).events;
}

const calendars = [
  makeCalendar({ id: "cal-family", name: "Familie", color: "#2563eb" }),
  makeCalendar({ id: "cal-a", name: "Anna", color: "#7c3aed" }),
  makeCalendar({ id: "cal-b", name: "Ben", color: "#16a34a" }),
  makeCalendar({ id: "cal-c", name: "Mia", color: "#db2777" }),
  makeCalendar({ id: "cal-d", name: "Tom", color: "#ea580c" }),
];

const TITLES = [
  "Arzttermin",
  "Training",
  "Einkauf",
  "Besprechung",
  "Elternabend",
  "Musikschule",
  "Geburtstag",
  "Schwimmen",
  "Nachhilfe",
  "Handwerker",
  "Kino",
  "Ausflug",
  "Spieltreff",
  "Friseur",
  "Sprechstunde",
];

/** `count` events spread over the six weeks a month view of `reference` shows (same on every run). */
export function generatedEvents(reference: Date, count: number): CalendarEvent[] {
  const days = visibleDays("MONTH", reference);
  let seed = 20260304;
  const rnd = () => {
    seed = (seed * 1103515245 + 12345) % 2 ** 31;
    return seed / 2 ** 31;
  };
  return Array.from({ length: count }, (_, i) => {
    const day = days[Math.floor(rnd() * days.length)]!;
    const calendar = calendars[i % calendars.length]!;
    const title = `${TITLES[Math.floor(rnd() * TITLES.length)]} ${i + 1}`;
    if (rnd() < 0.15) {
      return makeEvent({
        id: `gen-${i}`,
        title,
        allDay: true,
        startAt: `${toDateKey(day)}T00:00:00.000Z`,
        endAt: `${toDateKey(addLocalDays(day, 1 + Math.floor(rnd() * 3)))}T00:00:00.000Z`,
        calendar,
      });
    }
    const start = 6 * 60 + Math.floor(rnd() * 15 * 12) * 5;
    const length = 15 + Math.floor(rnd() * 12) * 15;
    const at = (m: number) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, m).toISOString();
    return makeEvent({ id: `gen-${i}`, title, startAt: at(start), endAt: at(start + length), calendar });
  });
}
