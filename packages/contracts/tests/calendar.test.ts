import { describe, expect, it } from "vitest";

import { Calendar, CalendarEvent, CalendarInput, CalendarUpdateInput, isSeriesEvent } from "../src";

const STAMP = "2026-01-01T00:00:00Z";
const calendar = {
  id: "cal-family",
  familyId: "fam-1",
  name: "Familie",
  color: "#2563eb",
  provider: "LOCAL",
  externalId: null,
  calendarAccountId: null,
  readOnly: false,
  selected: true,
  active: true,
  isFamilyCalendar: true,
  syncStatus: "SYNCED",
  lastSyncAt: null,
  lastSyncError: null,
  accountStatus: null,
  createdAt: STAMP,
  updatedAt: STAMP,
};
const event = {
  id: "e1",
  familyId: "fam-1",
  calendarId: "cal-family",
  provider: "LOCAL",
  externalId: null,
  title: "Zahnarzt",
  description: null,
  startAt: "2026-03-02T10:00:00+01:00",
  endAt: "2026-03-02T11:00:00+01:00",
  allDay: false,
  location: null,
  source: "LOCAL",
  syncStatus: "SYNCED",
  externalUpdatedAt: null,
  recurringEventId: null,
  originalStartAt: null,
  recurrenceRule: null,
  recurrenceInstanceType: "SINGLE",
  deletedAt: null,
  conflict: null,
  createdAt: STAMP,
  updatedAt: STAMP,
  version: 1,
  calendar,
  participants: [],
};

const access = {
  id: "acc-1",
  calendarId: "cal-family",
  userId: "u1",
  canView: true,
  canCreate: true,
  canEdit: false,
  canDelete: false,
};

describe("calendar records", () => {
  it("a calendar keeps its rights and drops unknown fields", () => {
    const parsed = Calendar.parse({ ...calendar, access: [access], secret: "x" });
    expect(parsed.access).toEqual([access]);
    expect(parsed).not.toHaveProperty("secret");
  });

  it.each([
    ["an empty name", { name: "" }],
    ["a name of 161 characters", { name: "x".repeat(161) }],
    ["an unknown provider", { provider: "ICLOUD" }],
    ["an unknown sync state", { syncStatus: "DONE" }],
    ["a sync error without a category", { lastSyncError: { message: null, at: "2026-01-01T00:00:00Z" } }],
    ["missing rights", { access: undefined }],
  ])("a calendar with %s fails", (_name, change) => {
    expect(Calendar.safeParse({ ...calendar, access: [], ...change }).success).toBe(false);
  });

  it("an event carries its calendar without the rights", () => {
    const parsed = CalendarEvent.parse({ ...event, calendar: { ...calendar, access: [access] } });
    expect(parsed.calendar).not.toHaveProperty("access");
    expect(parsed.conflict).toBeNull();
  });

  it.each([
    ["a version of 0", { version: 0 }],
    ["an unknown series kind", { recurrenceInstanceType: "SERIES" }],
    [
      "a participant with an unknown role",
      { participants: [{ id: "p", calendarEventId: "e1", userId: "u1", role: "GUEST" }] },
    ],
    ["no calendar", { calendar: null }],
  ])("an event with %s fails", (_name, change) => {
    expect(CalendarEvent.safeParse({ ...event, ...change }).success).toBe(false);
  });

  it("a new calendar gets its defaults and trimmed texts", () => {
    expect(CalendarInput.parse({ name: "  Schule  ", externalId: " x " })).toEqual({
      name: "Schule",
      color: "#2563eb",
      provider: "LOCAL",
      externalId: "x",
      readOnly: false,
      selected: true,
      active: true,
      isFamilyCalendar: false,
      access: [],
    });
    expect(CalendarInput.safeParse({ name: "   " }).success).toBe(false);
    expect(CalendarInput.safeParse({ name: "A", color: "x".repeat(33) }).success).toBe(false);
  });

  it("a change carries only what changes and may clear the colour", () => {
    expect(CalendarUpdateInput.parse({ color: null })).toEqual({ color: null });
    expect(CalendarUpdateInput.parse({})).toEqual({});
  });

  it.each([
    [{}, false],
    [{ recurringEventId: "s1" }, true],
    [{ recurrenceRule: "FREQ=WEEKLY" }, true],
    [{ recurrenceInstanceType: "EXCEPTION" as const }, true],
  ])("series membership of %o is %s", (change, series) => {
    expect(isSeriesEvent(CalendarEvent.parse({ ...event, ...change }))).toBe(series);
  });
});
