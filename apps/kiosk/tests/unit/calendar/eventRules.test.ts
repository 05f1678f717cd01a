import { describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Calendar, CalendarAccess } from "@pellora/contracts";

import { formatEventSpan, formatRecurrence } from "../../../src/features/calendar/eventDetailsText";
import {
  canDeleteEvent,
  canEditEvent,
  creatableCalendars,
  eventFormProblem,
  type EventFormValues,
  initialEventFormValues,
  toCreateInput,
  toUpdateInput,
} from "../../../src/features/calendar/eventRules";
import { eventRange } from "../../../src/features/calendar/FamilyCalendarPage";
import { makeAllDayEvent, makeCalendar, makeEvent } from "./calendarFixtures";

const ME = "user-me";

function access(calendarId: string, rights: Partial<CalendarAccess> = {}): CalendarAccess {
  return {
    id: `acc-${calendarId}`,
    calendarId,
    userId: ME,
    canView: true,
    canCreate: false,
    canEdit: false,
    canDelete: false,
    ...rights,
  };
}

function calendar(id: string, fields: Partial<Calendar> = {}, rights?: Partial<CalendarAccess>): Calendar {
  return { ...makeCalendar({ id, name: id }), access: rights ? [access(id, rights)] : [], ...fields };
}

const all = { canCreate: true, canEdit: true, canDelete: true };
const CALENDARS: Calendar[] = [
  calendar("owner", {}, all),
  calendar("member", {}, { canCreate: true, canEdit: true }),
  calendar("viewer", {}, {}),
  calendar("locked", { readOnly: true }, all),
  calendar("none"),
];

const granted = (names: string[]) => (asked: readonly string[]) =>
  names.includes("admin") || asked.some((n) => names.includes(n));

const eventIn = (calendarId: string, participants: string[] = []) =>
  makeEvent({
    id: `e-${calendarId}`,
    startAt: "2026-03-04T09:00:00Z",
    endAt: "2026-03-04T10:00:00Z",
    calendar: makeCalendar({ id: calendarId }),
    participants: participants.map((userId, i) => ({
      id: `p${i}`,
      calendarEventId: `e-${calendarId}`,
      userId,
      role: "PARTICIPANT" as const,
    })),
  });

describe("event rights", () => {
  // calendar, permissions, participant?, can edit, can delete
  const cases: [string, string[], boolean, boolean, boolean][] = [
    ["owner", ["calendar.editAll", "calendar.deleteAll"], false, true, true],
    ["owner", ["admin"], false, true, true],
    ["owner", ["calendar.editOwn", "calendar.deleteOwn"], true, true, true],
    ["owner", ["calendar.editOwn", "calendar.deleteOwn"], false, false, false],
    ["member", ["calendar.editAll", "calendar.deleteAll"], false, true, false],
    ["member", ["calendar.editOwn"], true, true, false],
    ["viewer", ["admin"], true, false, false],
    ["locked", ["admin"], true, false, false],
    ["none", ["admin"], true, false, false],
    ["gone", ["admin"], true, false, false],
    ["owner", [], true, false, false],
  ];
  it.each(cases)("%s calendar with %j (participant %s): edit %s, delete %s", (cal, names, joined, edit, del) => {
    const event = eventIn(cal, joined ? [ME] : ["someone-else"]);
    expect(canEditEvent(event, CALENDARS, ME, granted(names))).toBe(edit);
    expect(canDeleteEvent(event, CALENDARS, ME, granted(names))).toBe(del);
  });

  it("nobody signed in may do nothing", () => {
    expect(canEditEvent(eventIn("owner", [ME]), CALENDARS, null, granted(["admin"]))).toBe(false);
    expect(creatableCalendars(CALENDARS, null, granted(["admin"]))).toEqual([]);
  });

  it.each([
    [["calendar.create"], ["owner", "member"]],
    [["admin"], ["owner", "member"]],
    [["calendar.editAll"], []],
  ])("with %j events may be created in %j", (names, ids) => {
    expect(creatableCalendars(CALENDARS, ME, granted(names)).map((c) => c.id)).toEqual(ids);
  });
});

const values = (fields: Partial<EventFormValues>): EventFormValues => ({
  title: "Zahnarzt",
  calendarId: "cal-family",
  startAt: "2026-03-03T14:00",
  endAt: "2026-03-03T15:00",
  allDay: false,
  location: "",
  description: "",
  participantUserIds: [],
  ...fields,
});

describe("event form values and bodies", () => {
  it("a new event starts at the chosen slot and lasts an hour", () => {
    const v = initialEventFormValues(undefined, [{ id: "cal-a" }], new Date(2026, 2, 3, 14, 0));
    expect(v).toMatchObject({ startAt: "2026-03-03T14:00", endAt: "2026-03-03T15:00", calendarId: "cal-a" });
    expect(v.allDay).toBe(false);
    expect(initialEventFormValues(undefined, [], new Date(2026, 2, 3)).calendarId).toBe("");
  });

  it("an all-day event of 2 and 3 March is shown and saved as the same days", () => {
    const event = makeAllDayEvent("a", "2026-03-02", "2026-03-04");
    const v = initialEventFormValues(event, [], undefined);
    expect([v.startAt, v.endAt, v.allDay]).toEqual(["2026-03-02T00:00", "2026-03-04T00:00", true]);
    expect(toUpdateInput(v, "THIS_INSTANCE")).toMatchObject({
      startAt: "2026-03-02T00:00:00.000Z",
      endAt: "2026-03-04T00:00:00.000Z",
      recurrenceEditScope: "THIS_INSTANCE",
    });
  });

  it.each([
    ["same day", "2026-03-02T09:00", "2026-03-02T10:00", "2026-03-02", "2026-03-03"],
    ["2nd to 4th", "2026-03-02T09:00", "2026-03-04T08:00", "2026-03-02", "2026-03-04"],
    ["end before start", "2026-03-05T09:00", "2026-03-02T10:00", "2026-03-05", "2026-03-06"],
    // The clocks go forward on 29 March and back on 25 October in Berlin.
    ["over the spring change", "2026-03-28T00:00", "2026-03-30T00:00", "2026-03-28", "2026-03-30"],
    ["over the autumn change", "2026-10-25T00:00", "2026-10-25T00:00", "2026-10-25", "2026-10-26"],
  ])("all-day %s: %s..%s is sent as %s..%s", (_, startAt, endAt, first, end) => {
    const body = toCreateInput(values({ allDay: true, startAt, endAt }));
    expect([body.startAt, body.endAt]).toEqual([`${first}T00:00:00.000Z`, `${end}T00:00:00.000Z`]);
  });

  it("timed events travel as UTC instants, on either side of a change of the clocks", () => {
    const winter = toCreateInput(values({ startAt: "2026-03-28T23:30", endAt: "2026-03-29T03:30" }));
    expect([winter.startAt, winter.endAt]).toEqual(["2026-03-28T22:30:00.000Z", "2026-03-29T01:30:00.000Z"]);
  });

  it("the create body carries the calendar; the update body the scope instead; empty texts are null", () => {
    const v = values({ location: "", description: "Bitte Karte mitnehmen", participantUserIds: ["u1"] });
    expect(toCreateInput(v)).toEqual({
      title: "Zahnarzt",
      calendarId: "cal-family",
      startAt: "2026-03-03T13:00:00.000Z",
      endAt: "2026-03-03T14:00:00.000Z",
      allDay: false,
      location: null,
      description: "Bitte Karte mitnehmen",
      participantUserIds: ["u1"],
    });
    const update = toUpdateInput(v, "SERIES");
    expect(update).not.toHaveProperty("calendarId");
    expect(update.recurrenceEditScope).toBe("SERIES");
  });

  it.each([
    [values({}), null],
    [values({ endAt: "2026-03-03T13:59" }), "Das Ende liegt vor dem Beginn."],
    [values({ endAt: "2026-03-03T14:00" }), null],
    [values({ allDay: true, endAt: "2026-03-01T00:00" }), null],
    [values({ startAt: "" }), "Bitte einen gültigen Beginn angeben."],
    [values({ endAt: "2026-02-30T10:00" }), "Bitte ein gültiges Ende angeben."],
  ])("form check %#", (v, problem) => {
    expect(eventFormProblem(v)).toBe(problem);
  });
});

describe("event details", () => {
  it.each([
    [
      makeEvent({ id: "a", startAt: "2026-03-04T08:00:00Z", endAt: "2026-03-04T09:00:00Z" }),
      "04.03.2026 09:00 - 10:00",
    ],
    [
      makeEvent({ id: "b", startAt: "2026-03-04T22:00:00Z", endAt: "2026-03-05T00:00:00Z" }),
      "04.03.2026 23:00 - 05.03.2026 01:00",
    ],
    [makeAllDayEvent("c", "2026-03-02", "2026-03-04"), "02.03.2026 - 03.03.2026"],
    [makeAllDayEvent("d", "2026-03-02", "2026-03-03"), "02.03.2026"],
    [makeAllDayEvent("e", "2026-03-02", "2026-03-02"), "02.03.2026"],
  ])("time of %#", (event, text) => {
    expect(formatEventSpan(event)).toBe(text);
  });

  it.each([
    [{}, "Nein"],
    [{ recurrenceInstanceType: "MASTER" as const }, "Terminserie"],
    [{ recurringEventId: "s", recurrenceInstanceType: "INSTANCE" as const }, "Einzeltermin einer Serie"],
    [{ recurringEventId: "s", recurrenceInstanceType: "EXCEPTION" as const }, "Geänderter Serientermin"],
    [{ recurrenceInstanceType: "CANCELLED_INSTANCE" as const }, "Abgesagter Serientermin"],
    [{ recurrenceRule: "FREQ=WEEKLY" }, "Ja"],
  ])("series label of %j", (fields, text) => {
    expect(formatRecurrence(makeEvent({ id: "x", startAt: "", endAt: "", ...fields }))).toBe(text);
  });
});

describe("family calendar range", () => {
  it("reaches from local midnight 45 days before to the end of the day 45 days after", () => {
    expect(eventRange(new Date(2026, 2, 4, 9, 30))).toEqual({
      from: "2026-01-17T23:00:00.000Z",
      to: "2026-04-18T21:59:59.999Z",
    });
  });
});
