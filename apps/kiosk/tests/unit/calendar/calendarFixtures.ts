// Calendar records for tests and the calendar preview: complete records from a few fields.
import type { CalendarEvent, CalendarSummary } from "@pellora/contracts";

const STAMP = "2026-01-01T00:00:00Z";

export function makeCalendar(fields: Partial<CalendarSummary> = {}): CalendarSummary {
  return {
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
    ...fields,
  };
}

/** An event from its id, times and title; everything else has plain defaults. */
export function makeEvent(
  fields: Partial<CalendarEvent> & Pick<CalendarEvent, "id" | "startAt" | "endAt">,
): CalendarEvent {
  const calendar = fields.calendar ?? makeCalendar();
  return {
    familyId: calendar.familyId,
    calendarId: calendar.id,
    provider: calendar.provider,
    externalId: null,
    title: `Termin ${fields.id}`,
    description: null,
    allDay: false,
    location: null,
    source: calendar.provider,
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
    participants: [],
    ...fields,
    calendar,
  };
}

/** An all-day event over the date keys [first, endExclusive). */
export function makeAllDayEvent(id: string, first: string, endExclusive: string, fields: Partial<CalendarEvent> = {}) {
  return makeEvent({
    id,
    startAt: `${first}T00:00:00.000Z`,
    endAt: `${endExclusive}T00:00:00.000Z`,
    allDay: true,
    ...fields,
  });
}
