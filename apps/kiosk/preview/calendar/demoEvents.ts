// Demo events of the example family (Anna, Ben, Mia, Tom) around a reference date, and a
// generator of many events for the render benchmark.
import type { CalendarEvent } from "@pellora/contracts";

import { addLocalDays, localDateKey, startOfLocalWeek, visibleDays } from "../../src/features/calendar/calendarDays";
import { makeCalendar, makeEvent } from "../../tests/unit/calendar/calendarFixtures";

const calendars = {
  family: makeCalendar({ id: "cal-family", name: "Familie", color: "#2563eb" }),
  anna: makeCalendar({ id: "cal-anna", name: "Anna", color: "#7c3aed", isFamilyCalendar: false }),
  ben: makeCalendar({ id: "cal-ben", name: "Ben", color: "#16a34a", isFamilyCalendar: false }),
  mia: makeCalendar({ id: "cal-mia", name: "Mia", color: "#db2777", isFamilyCalendar: false }),
  tom: makeCalendar({ id: "cal-tom", name: "Tom", color: "#ea580c", isFamilyCalendar: false }),
  school: makeCalendar({ id: "cal-school", name: "Schule", color: "#0891b2", provider: "GOOGLE", readOnly: true }),
};
type Who = keyof typeof calendars;

/** An instant text for a wall time on a local day. */
function instant(day: Date, time: string): string {
  const [h, m] = time.split(":").map(Number) as [number, number];
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m).toISOString();
}

export function demoFamilyEvents(reference: Date): CalendarEvent[] {
  const monday = startOfLocalWeek(reference);
  const events: CalendarEvent[] = [];
  let n = 0;
  const timed = (day: Date, from: string, to: string, title: string, who: Who, endDay = day) =>
    events.push(
      makeEvent({
        id: `demo-${++n}`,
        title,
        startAt: instant(day, from),
        endAt: instant(endDay, to),
        calendar: calendars[who],
      }),
    );
  const allDay = (first: Date, days: number, title: string, who: Who) =>
    events.push(
      makeEvent({
        id: `demo-${++n}`,
        title,
        allDay: true,
        startAt: `${localDateKey(first)}T00:00:00.000Z`,
        endAt: `${localDateKey(addLocalDays(first, days))}T00:00:00.000Z`,
        calendar: calendars[who],
      }),
    );

  // The regular week, for the weeks a month view may show.
  for (let week = -5; week <= 5; week++) {
    const d = (i: number) => addLocalDays(monday, week * 7 + i);
    timed(d(0), "07:00", "07:45", "Joggen", "ben");
    timed(d(0), "15:30", "16:15", "Klavierstunde", "mia");
    timed(d(0), "17:00", "18:30", "Fußballtraining", "tom");
    timed(d(1), "16:00", "17:00", "Schwimmkurs", "tom");
    timed(d(3), "17:00", "18:30", "Fußballtraining", "tom");
    timed(d(4), "07:00", "07:45", "Joggen", "ben");
    if (week !== 0) timed(d(5), "10:00", "12:00", "Wocheneinkauf", "family");
  }

  // The reference week itself.
  const d = (i: number) => addLocalDays(monday, i);
  timed(d(0), "08:30", "12:30", "Projekttag im Büro", "anna");
  timed(d(0), "19:30", "21:30", "Elternabend Klasse 4b", "anna");
  timed(d(1), "09:00", "10:00", "Zahnarzt Mia", "mia");
  timed(d(1), "09:30", "11:00", "Teambesprechung", "ben");
  timed(d(1), "10:30", "11:00", "Telefonat Bank", "anna");
  timed(d(1), "18:00", "19:30", "Yoga", "anna");
  allDay(d(2), 1, "Omas Geburtstag", "family");
  timed(d(2), "07:45", "08:00", "Müll rausstellen", "family");
  timed(d(2), "12:00", "13:00", "Mittagessen mit Oma", "family");
  timed(d(2), "12:30", "13:30", "Hausarzt", "anna");
  timed(d(2), "14:00", "14:00", "Paket kommt", "family");
  timed(d(2), "15:00", "17:30", "Kindergeburtstag bei Lina", "mia");
  timed(d(2), "16:00", "17:00", "Nachhilfe Mathe", "tom");
  timed(d(2), "16:30", "17:00", "Abholen bei Lina", "ben");
  timed(d(3), "06:00", "07:30", "Frühschicht Übergabe", "ben");
  timed(d(3), "10:00", "11:30", "Schulfest-Planung", "anna");
  timed(d(3), "10:00", "11:30", "Schulfest-Planung", "ben");
  allDay(d(4), 1, "Tag der offenen Tür", "school");
  allDay(d(4), 3, "Wochenende an der Ostsee", "family");
  timed(d(4), "20:00", "01:00", "Konzert in der Philharmonie", "anna", d(5));
  timed(d(6), "11:00", "13:30", "Brunch bei Oma und Opa", "family");
  timed(d(6), "18:00", "19:00", "Packen für die Schule", "mia");

  // Further weeks of the month.
  allDay(d(23), 12, "Osterferien", "school");
  allDay(d(9), 1, "Wandertag 4b", "school");
  timed(d(10), "19:00", "22:00", "Theater", "anna");
  timed(d(12), "14:00", "15:00", "Kinderarzt Tom", "tom");
  timed(d(16), "09:00", "11:00", "Handwerker Heizung", "family");
  timed(d(-3), "15:00", "18:00", "Geburtstagsfeier Tom", "family");
  allDay(d(-6), 2, "Dienstreise Hamburg", "ben");
  return events;
}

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
  const who = Object.values(calendars);
  let seed = 20260304;
  const rnd = () => {
    seed = (seed * 1103515245 + 12345) % 2 ** 31;
    return seed / 2 ** 31;
  };
  return Array.from({ length: count }, (_, i) => {
    const day = days[Math.floor(rnd() * days.length)]!;
    const calendar = who[i % who.length]!;
    const title = `${TITLES[Math.floor(rnd() * TITLES.length)]} ${i + 1}`;
    if (rnd() < 0.15) {
      return makeEvent({
        id: `gen-${i}`,
        title,
        allDay: true,
        startAt: `${localDateKey(day)}T00:00:00.000Z`,
        endAt: `${localDateKey(addLocalDays(day, 1 + Math.floor(rnd() * 3)))}T00:00:00.000Z`,
        calendar,
      });
    }
    const start = 6 * 60 + Math.floor(rnd() * 15 * 12) * 5;
    const length = 15 + Math.floor(rnd() * 12) * 15;
    const at = (m: number) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, m).toISOString();
    return makeEvent({ id: `gen-${i}`, title, startAt: at(start), endAt: at(start + length), calendar });
  });
}
