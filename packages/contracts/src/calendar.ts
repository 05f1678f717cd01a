// Records of calendars, their per-person rights and events, and the Google calendar import.
import { z } from "zod";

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
  message: z.string().nullable(),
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

export const CalendarAccess = CalendarAccessInput.extend({ id: Id, calendarId: Id });
export type CalendarAccess = z.infer<typeof CalendarAccess>;

const calendarFields = {
  id: Id,
  familyId: Id,
  name: z.string().min(1).max(160),
  color: z.string().nullable(),
  provider: CalendarProvider,
  externalId: z.string().nullable(),
  calendarAccountId: Id.nullable(),
  readOnly: z.boolean(),
  selected: z.boolean(),
  active: z.boolean(),
  isFamilyCalendar: z.boolean(),
  syncStatus: CalendarSyncStatus,
  lastSyncAt: z.string().nullable(),
  lastSyncError: CalendarSyncError.nullable(),
  accountStatus: CalendarAccountStatus.nullable(),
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
  color: z.string().trim().min(1).max(32).default(DEFAULT_CALENDAR_COLOR),
  provider: CalendarProvider.default("LOCAL"),
  externalId: z.string().trim().min(1).nullable().optional(),
  calendarAccountId: Id.nullable().optional(),
  readOnly: z.boolean().default(false),
  selected: z.boolean().default(true),
  active: z.boolean().default(true),
  isFamilyCalendar: z.boolean().default(false),
  access: z.array(CalendarAccessInput).default([]),
});
export type CalendarInput = z.input<typeof CalendarInput>;

/** Body of a change to a calendar: only the fields that change. */
export const CalendarUpdateInput = z.object({
  name: plainName(1, 160).optional(),
  color: z.string().trim().min(1).max(32).nullable().optional(),
  readOnly: z.boolean().optional(),
  selected: z.boolean().optional(),
  active: z.boolean().optional(),
  isFamilyCalendar: z.boolean().optional(),
  access: z.array(CalendarAccessInput).optional(),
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
  externalId: z.string().nullable(),
  title: z.string(),
  description: z.string().nullable(),
  startAt: z.string(),
  endAt: z.string(),
  allDay: z.boolean(),
  location: z.string().nullable(),
  source: CalendarProvider,
  syncStatus: CalendarSyncStatus,
  externalUpdatedAt: z.string().nullable(),
  recurringEventId: z.string().nullable(),
  originalStartAt: z.string().nullable(),
  recurrenceRule: z.string().nullable(),
  recurrenceInstanceType: RecurrenceInstanceType,
  deletedAt: z.string().nullable(),
  conflict: z.json().nullable(),
  createdAt: z.string(),
  updatedAt: z.string(),
  version: z.number().int().positive(),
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
  description: z.string().nullable().optional(),
  startAt: DateTime,
  endAt: DateTime,
  allDay: z.boolean().default(false),
  location: z.string().nullable().optional(),
  participantUserIds: z.array(Id).default([]),
  assignedUserIds: z.array(Id).optional(),
  calendarId: Id,
});
export type CalendarEventInput = z.input<typeof CalendarEventInput>;

/** Body of a change to an event; an event never moves to another calendar. */
export const CalendarEventUpdateInput = z.object({
  title: plainTitle(1, 240).optional(),
  description: z.string().nullable().optional(),
  startAt: DateTime.optional(),
  endAt: DateTime.optional(),
  allDay: z.boolean().optional(),
  location: z.string().nullable().optional(),
  participantUserIds: z.array(Id).optional(),
  recurrenceEditScope: RecurrenceEditScope.default(DEFAULT_RECURRENCE_EDIT_SCOPE),
});
export type CalendarEventUpdateInput = z.input<typeof CalendarEventUpdateInput>;
