// Records of calendars, their per-person rights and events, and the Google calendar import.
import { z } from "zod/mini";

import { DateTime, Id, plainName, plainTitle } from "./blocks";

export const CalendarProvider = z.enum(["LOCAL", "GOOGLE", "OUTLOOK", "CALDAV"]);
export type CalendarProvider = z.infer<typeof CalendarProvider>;

export const CalendarSyncStatus = z.enum([
  "SYNCED",
  "PENDING_CREATE",
  "PENDING_UPDATE",
  "PENDING_DELETE",
  "CONFLICT",
  "ERROR",
]);
export type CalendarSyncStatus = z.infer<typeof CalendarSyncStatus>;

export const CalendarAccountStatus = z.enum(["CONNECTED", "AUTH_REQUIRED", "ERROR", "DISCONNECTED"]);
export type CalendarAccountStatus = z.infer<typeof CalendarAccountStatus>;

export const RecurrenceInstanceType = z.enum(["SINGLE", "MASTER", "INSTANCE", "EXCEPTION", "CANCELLED_INSTANCE"]);
export type RecurrenceInstanceType = z.infer<typeof RecurrenceInstanceType>;

export const RecurrenceEditScope = z.enum(["THIS_INSTANCE", "SERIES"]);
export type RecurrenceEditScope = z.infer<typeof RecurrenceEditScope>;
export const DEFAULT_RECURRENCE_EDIT_SCOPE: RecurrenceEditScope = "THIS_INSTANCE";

export const CalendarViewMode = z.enum(["DAY", "WEEK", "MONTH", "YEAR"]);
export type CalendarViewMode = z.infer<typeof CalendarViewMode>;

export const ParticipantRole = z.enum(["OWNER", "PARTICIPANT", "OPTIONAL"]);
export type ParticipantRole = z.infer<typeof ParticipantRole>;

/** Colour a calendar without a colour of its own is drawn in. */
export const DEFAULT_CALENDAR_COLOR = "#2563eb";

export const CalendarSyncError = z.object({
  category: z.string(),
  message: z.nullable(z.string()),
  at: z.string(),
});
export type CalendarSyncError = z.infer<typeof CalendarSyncError>;

/** The rights of one person on one calendar, as bodies carry them. */
export const CalendarAccessInput = z.object({
  userId: Id,
  canView: z.boolean(),
  canCreate: z.boolean(),
  canEdit: z.boolean(),
  canDelete: z.boolean(),
});
export type CalendarAccessInput = z.infer<typeof CalendarAccessInput>;

export const CalendarAccess = z.extend(CalendarAccessInput, { id: Id, calendarId: Id });
export type CalendarAccess = z.infer<typeof CalendarAccess>;

const calendarFields = {
  id: Id,
  familyId: Id,
  name: z.string().check(z.minLength(1), z.maxLength(160)),
  color: z.nullable(z.string()),
  provider: CalendarProvider,
  externalId: z.nullable(z.string()),
  calendarAccountId: z.nullable(Id),
  readOnly: z.boolean(),
  selected: z.boolean(),
  active: z.boolean(),
  isFamilyCalendar: z.boolean(),
  syncStatus: CalendarSyncStatus,
  lastSyncAt: z.nullable(z.string()),
  lastSyncError: z.nullable(CalendarSyncError),
  accountStatus: z.nullable(CalendarAccountStatus),
  createdAt: z.string(),
  updatedAt: z.string(),
};

/** A calendar as an event carries it along: everything but the rights. */
export const CalendarSummary = z.object(calendarFields);
export type CalendarSummary = z.infer<typeof CalendarSummary>;

export const Calendar = z.object({ ...calendarFields, access: z.array(CalendarAccess) });
export type Calendar = z.infer<typeof Calendar>;

/** Body of a new calendar; texts are trimmed before their bounds are checked. */
export const CalendarInput = z.object({
  name: plainName(1, 160),
  color: z._default(z.string().check(z.trim(), z.minLength(1), z.maxLength(32)), DEFAULT_CALENDAR_COLOR),
  provider: z._default(CalendarProvider, "LOCAL"),
  externalId: z.optional(z.nullable(z.string().check(z.trim(), z.minLength(1)))),
  calendarAccountId: z.optional(z.nullable(Id)),
  readOnly: z._default(z.boolean(), false),
  selected: z._default(z.boolean(), true),
  active: z._default(z.boolean(), true),
  isFamilyCalendar: z._default(z.boolean(), false),
  access: z._default(z.array(CalendarAccessInput), []),
});
export type CalendarInput = z.input<typeof CalendarInput>;

/** Body of a change to a calendar: only the fields that change. */
export const CalendarUpdateInput = z.object({
  name: z.optional(plainName(1, 160)),
  color: z.optional(z.nullable(z.string().check(z.trim(), z.minLength(1), z.maxLength(32)))),
  readOnly: z.optional(z.boolean()),
  selected: z.optional(z.boolean()),
  active: z.optional(z.boolean()),
  isFamilyCalendar: z.optional(z.boolean()),
  access: z.optional(z.array(CalendarAccessInput)),
});
export type CalendarUpdateInput = z.infer<typeof CalendarUpdateInput>;

export const CalendarEventParticipant = z.object({
  id: Id,
  calendarEventId: Id,
  userId: Id,
  role: ParticipantRole,
});
export type CalendarEventParticipant = z.infer<typeof CalendarEventParticipant>;

export const CalendarEvent = z.object({
  id: Id,
  familyId: Id,
  calendarId: Id,
  provider: CalendarProvider,
  externalId: z.nullable(z.string()),
  title: z.string(),
  description: z.nullable(z.string()),
  startAt: z.string(),
  endAt: z.string(),
  allDay: z.boolean(),
  location: z.nullable(z.string()),
  source: CalendarProvider,
  syncStatus: CalendarSyncStatus,
  externalUpdatedAt: z.nullable(z.string()),
  recurringEventId: z.nullable(z.string()),
  originalStartAt: z.nullable(z.string()),
  recurrenceRule: z.nullable(z.string()),
  recurrenceInstanceType: RecurrenceInstanceType,
  deletedAt: z.nullable(z.string()),
  conflict: z.nullable(z.json()),
  createdAt: z.string(),
  updatedAt: z.string(),
  version: z.number().check(z.int(), z.positive()),
  calendar: CalendarSummary,
  participants: z.array(CalendarEventParticipant),
});
export type CalendarEvent = z.infer<typeof CalendarEvent>;

/** Whether an event belongs to a series (and so may be changed as a whole). */
export function isSeriesEvent(
  event: Pick<CalendarEvent, "recurringEventId" | "recurrenceRule" | "recurrenceInstanceType">,
): boolean {
  return Boolean(event.recurringEventId || event.recurrenceRule) || event.recurrenceInstanceType !== "SINGLE";
}

/** Body of a new event; the title is trimmed before its length is checked. */
export const CalendarEventInput = z.object({
  title: plainTitle(1, 240),
  description: z.optional(z.nullable(z.string())),
  startAt: DateTime,
  endAt: DateTime,
  allDay: z._default(z.boolean(), false),
  location: z.optional(z.nullable(z.string())),
  participantUserIds: z._default(z.array(Id), []),
  assignedUserIds: z.optional(z.array(Id)),
  calendarId: Id,
});
export type CalendarEventInput = z.input<typeof CalendarEventInput>;

/** Body of a change to an event; an event never moves to another calendar. */
export const CalendarEventUpdateInput = z.object({
  title: z.optional(plainTitle(1, 240)),
  description: z.optional(z.nullable(z.string())),
  startAt: z.optional(DateTime),
  endAt: z.optional(DateTime),
  allDay: z.optional(z.boolean()),
  location: z.optional(z.nullable(z.string())),
  participantUserIds: z.optional(z.array(Id)),
  recurrenceEditScope: z._default(RecurrenceEditScope, DEFAULT_RECURRENCE_EDIT_SCOPE),
});
export type CalendarEventUpdateInput = z.input<typeof CalendarEventUpdateInput>;
