// The demo family's calendars, who may do what in them, and a realistic run of weeks around
// the current one, on the family's clock.
import { TZDate } from "@date-fns/tz";
import type {
  Calendar,
  CalendarAccess,
  CalendarEvent,
  CalendarEventParticipant,
  CalendarSummary,
} from "@pellora/contracts";
import { addDaysToDateKey, zoneDateKey } from "@pellora/contracts";

import type { DemoPeople } from "./people";

export interface DemoCalendars {
  calendars: Calendar[];
  events: CalendarEvent[];
}

type Key = "family" | "parentA" | "parentB" | "childA" | "childB" | "school";

const STAMP = "2026-01-01T00:00:00.000Z";

/** A calendar as its events carry it: without the rights. */
export function calendarSummary({ access: _access, ...calendar }: Calendar): CalendarSummary {
  return calendar;
}

export interface NewEvent {
  id: string;
  title: string;
  description?: string | null;
  startAt: string;
  endAt: string;
  allDay: boolean;
  location?: string | null;
  participants: { userId: string; role: CalendarEventParticipant["role"] }[];
  /** Creation time. */
  at: string;
  /** The series the event is one date of: its id and rule. */
  series?: { id: string; rule: string };
}

/** An event of `calendar` as the core keeps it: a single one, or one date of a series. */
export function calendarEventRecord(calendar: Calendar, event: NewEvent): CalendarEvent {
  return {
    id: event.id,
    familyId: calendar.familyId,
    calendarId: calendar.id,
    provider: calendar.provider,
    externalId: null,
    title: event.title,
    description: event.description ?? null,
    startAt: event.startAt,
    endAt: event.endAt,
    allDay: event.allDay,
    location: event.location ?? null,
    source: calendar.provider,
    syncStatus: "SYNCED",
    externalUpdatedAt: null,
    recurringEventId: event.series?.id ?? null,
    originalStartAt: event.series ? event.startAt : null,
    recurrenceRule: event.series?.rule ?? null,
    recurrenceInstanceType: event.series ? "INSTANCE" : "SINGLE",
    deletedAt: null,
    conflict: null,
    createdAt: event.at,
    updatedAt: event.at,
    version: 1,
    calendar: calendarSummary(calendar),
    participants: event.participants.map((p, i) => ({ id: `${event.id}-p${i + 1}`, calendarEventId: event.id, ...p })),
  };
}

/** Calendars and events of the demo family for the weeks around `now`. */
export function demoCalendars(people: DemoPeople, now: Date): DemoCalendars {
  const { family, members } = people;
  const zone = family.timezone;
  const parents = members.filter((m) => m.user.role === "PARENT").map((m) => m.user);
  const children = members.filter((m) => m.user.role === "CHILD").map((m) => m.user);
  const owner: Partial<Record<Key, string>> = {
    parentA: parents[0]?.id,
    parentB: parents[1]?.id,
    childA: children[0]?.id,
    childB: children[1]?.id,
  };
  const plan: [Key, string, string, Partial<Calendar>][] = [
    ["family", "Familie", "#2563eb", { isFamilyCalendar: true }],
    ["parentA", parents[0]?.displayName ?? "Elternteil", "#7c3aed", {}],
    ["parentB", parents[1]?.displayName ?? "Elternteil", "#16a34a", {}],
    ["childA", children[0]?.displayName ?? "Kind", "#db2777", {}],
    ["childB", children[1]?.displayName ?? "Kind", "#ea580c", {}],
    ["school", "Schule", "#0891b2", { readOnly: true, isFamilyCalendar: true }],
  ];
  const calendars = new Map<Key, Calendar>();
  for (const [key, name, color, extra] of plan) {
    const id = `cal-${key}`;
    const access: CalendarAccess[] = members.map(({ user }) => {
      const parent = user.role === "PARENT";
      const own = owner[key] === user.id;
      const family = key === "family";
      return {
        id: `acc-${key}-${user.id}`,
        calendarId: id,
        userId: user.id,
        canView: true,
        canCreate: parent || own || family,
        canEdit: parent || own,
        canDelete: parent || own,
      };
    });
    calendars.set(key, {
      id,
      familyId: family.id,
      name,
      color,
      provider: "LOCAL",
      externalId: null,
      calendarAccountId: null,
      readOnly: false,
      selected: true,
      active: true,
      isFamilyCalendar: false,
      syncStatus: "SYNCED",
      lastSyncAt: null,
      lastSyncError: null,
      accountStatus: null,
      createdAt: STAMP,
      updatedAt: STAMP,
      access,
      ...extra,
    });
  }

  const today = new TZDate(now.getTime(), zone);
  const monday = new TZDate(today.getFullYear(), today.getMonth(), today.getDate() - ((today.getDay() + 6) % 7), zone);
  const day = (offset: number) => ({ y: monday.getFullYear(), m: monday.getMonth(), d: monday.getDate() + offset });
  const at = (offset: number, time: string) => {
    const { y, m, d } = day(offset);
    const [h, min] = time.split(":").map(Number) as [number, number];
    return new TZDate(y, m, d, h, min, zone).toISOString();
  };
  const mondayKey = zoneDateKey(monday, zone);
  const dateKey = (offset: number) => addDaysToDateKey(mondayKey, offset);

  const events: CalendarEvent[] = [];
  const add = (
    key: Key,
    title: string,
    startAt: string,
    endAt: string,
    allDay: boolean,
    series?: NewEvent["series"],
  ) => {
    const userId = owner[key];
    events.push(
      calendarEventRecord(calendars.get(key)!, {
        id: `evt-${events.length + 1}`,
        title,
        startAt,
        endAt,
        allDay,
        participants: userId ? [{ userId, role: "OWNER" }] : [],
        at: STAMP,
        series,
      }),
    );
  };
  /** A timed event from `from` on day `offset` to `to`, on the same day or `days` later. */
  const timed = (
    key: Key,
    offset: number,
    from: string,
    to: string,
    title: string,
    days = 0,
    series?: NewEvent["series"],
  ) => add(key, title, at(offset, from), at(offset + days, to), false, series);
  // The Saturday shopping is a weekly series (but for this week's trip to the sea).
  const shopping = { id: "series-shopping", rule: "RRULE:FREQ=WEEKLY;BYDAY=SA" };
  /** An all-day event over `days` days from day `offset`. */
  const allDay = (key: Key, offset: number, days: number, title: string) =>
    add(key, title, `${dateKey(offset)}T00:00:00.000Z`, `${dateKey(offset + days)}T00:00:00.000Z`, true);

  // The regular weeks.
  for (let week = -5; week <= 5; week++) {
    const o = week * 7;
    timed("parentB", o, "07:00", "07:45", "Joggen");
    timed("childA", o, "15:30", "16:15", "Klavierstunde");
    timed("childB", o, "17:00", "18:30", "Fußballtraining");
    timed("childB", o + 1, "16:00", "17:00", "Schwimmkurs");
    timed("childB", o + 3, "17:00", "18:30", "Fußballtraining");
    timed("parentB", o + 4, "07:00", "07:45", "Joggen");
    if (week !== 0) timed("family", o + 5, "10:00", "12:00", "Wocheneinkauf", 0, shopping);
  }

  // This week.
  timed("parentA", 0, "08:30", "12:30", "Projekttag im Büro");
  timed("parentA", 0, "19:30", "21:30", "Elternabend Klasse 4b");
  timed("childA", 1, "09:00", "10:00", "Zahnarzt");
  timed("parentB", 1, "09:30", "11:00", "Teambesprechung");
  timed("parentA", 1, "10:30", "11:00", "Telefonat Bank");
  timed("parentA", 1, "18:00", "19:30", "Yoga");
  allDay("family", 2, 1, "Omas Geburtstag");
  timed("family", 2, "07:45", "08:00", "Müll rausstellen");
  timed("family", 2, "12:00", "13:00", "Mittagessen mit Oma");
  timed("parentA", 2, "12:30", "13:30", "Hausarzt");
  timed("family", 2, "14:00", "14:00", "Paket kommt");
  timed("childA", 2, "15:00", "17:30", "Kindergeburtstag bei Lina");
  timed("childB", 2, "16:00", "17:00", "Nachhilfe Mathe");
  timed("parentB", 2, "16:30", "17:00", "Abholen bei Lina");
  timed("parentB", 3, "06:00", "07:30", "Frühschicht Übergabe");
  timed("parentA", 3, "10:00", "11:30", "Schulfest-Planung");
  timed("parentB", 3, "10:00", "11:30", "Schulfest-Planung");
  allDay("school", 4, 1, "Tag der offenen Tür");
  allDay("family", 4, 3, "Wochenende an der Ostsee");
  timed("parentA", 4, "20:00", "01:00", "Konzert in der Philharmonie", 1);
  timed("family", 6, "11:00", "13:30", "Brunch bei Oma und Opa");
  timed("childA", 6, "18:00", "19:00", "Packen für die Schule");

  // Further weeks.
  allDay("school", 23, 12, "Ferien");
  allDay("school", 9, 1, "Wandertag 4b");
  timed("parentA", 10, "19:00", "22:00", "Theater");
  timed("childB", 12, "14:00", "15:00", "Kinderarzt");
  timed("family", 16, "09:00", "11:00", "Handwerker Heizung");
  timed("family", -3, "15:00", "18:00", "Geburtstagsfeier");
  allDay("parentB", -6, 2, "Dienstreise Hamburg");

  return { calendars: [...calendars.values()], events };
}
