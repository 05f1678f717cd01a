// Who may create, change and delete events, the event form's values, and the request bodies
// built from them. Times in the form are the browser's local date-time texts
// ("YYYY-MM-DDTHH:MM"); all-day events travel as date keys at midnight UTC with an exclusive end.
import type {
  Calendar,
  CalendarEvent,
  CalendarEventInput,
  CalendarEventUpdateInput,
  RecurrenceEditScope,
} from "@pellora/contracts";

import { ScreenMessageError } from "../../api/errors";
import { addDaysToDateKey } from "../../lib/dates";
import { fromZonedInputValue, toZonedInputValue } from "../../lib/zonedTime";

export interface EventFormValues {
  title: string;
  calendarId: string;
  startAt: string;
  endAt: string;
  allDay: boolean;
  location: string;
  description: string;
  participantUserIds: string[];
}

/** A person offered as a participant. */
export interface PersonOption {
  id: string;
  displayName: string;
}

export type EventDialogState =
  | null
  | { mode: "create"; initialDate: Date }
  | { mode: "edit"; event: CalendarEvent; recurrenceEditScope: RecurrenceEditScope }
  | { mode: "readonly"; event: CalendarEvent };

/** The permission test of the signed-in person ("admin" passes every test). */
export type HasAnyPermission = (names: readonly string[]) => boolean;

type Right = "canCreate" | "canEdit" | "canDelete";

/** Whether the person's access entry on a writable calendar grants `right`. */
function calendarAllows(calendar: Calendar | undefined, userId: string, right: Right): calendar is Calendar {
  if (!calendar || calendar.readOnly) return false;
  return calendar.access.some((a) => a.userId === userId && a[right]);
}

/** Who may change an event: the person's entry on its calendar, then the right for every event or for their own. */
type EventRightCheck = (
  event: CalendarEvent,
  calendars: readonly Calendar[],
  userId: string | null | undefined,
  hasAnyPermission: HasAnyPermission,
) => boolean;

function mayChange(right: "canEdit" | "canDelete", all: string, own: string): EventRightCheck {
  return (event, calendars, userId, hasAnyPermission) => {
    if (!userId) return false;
    const calendar = calendars.find((c) => c.id === event.calendarId);
    if (!calendarAllows(calendar, userId, right)) return false;
    if (hasAnyPermission([all])) return true;
    return hasAnyPermission([own]) && event.participants.some((p) => p.userId === userId);
  };
}

export const canEditEvent: EventRightCheck = mayChange("canEdit", "calendar.editAll", "calendar.editOwn");
export const canDeleteEvent: EventRightCheck = mayChange("canDelete", "calendar.deleteAll", "calendar.deleteOwn");

/** The calendars the person may create events in, in list order. */
export function creatableCalendars(
  calendars: readonly Calendar[],
  userId: string | null | undefined,
  hasAnyPermission: HasAnyPermission,
): Calendar[] {
  if (!userId || !hasAnyPermission(["calendar.create"])) return [];
  return calendars.filter((c) => calendarAllows(c, userId, "canCreate"));
}

/** The family's date-time text of `date` to the minute, as a date-time-local input holds it. */
export function toLocalDateTimeText(date: Date): string {
  return toZonedInputValue(date);
}

/** The instant a date-time text names on the family's clocks, or null for a malformed text. */
export function parseLocalDateTime(text: string): Date | null {
  return /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/.test(text) ? fromZonedInputValue(text) : null;
}

/** The form's values when it opens: from the event, else from the proposed start. */
export function initialEventFormValues(
  event: CalendarEvent | undefined,
  calendars: readonly Pick<Calendar, "id">[],
  initialDate: Date | undefined,
  now: Date = new Date(),
): EventFormValues {
  const start = event ? new Date(event.startAt) : (initialDate ?? now);
  const end = event ? new Date(event.endAt) : new Date(start.getTime() + 3600_000);
  const allDayText = (iso: string) => `${iso.slice(0, 10)}T00:00`;
  const wholeDays = Boolean(event?.allDay);
  return {
    title: event?.title ?? "",
    calendarId: event?.calendarId ?? calendars[0]?.id ?? "",
    startAt: wholeDays ? allDayText(event!.startAt) : toLocalDateTimeText(start),
    endAt: wholeDays ? allDayText(event!.endAt) : toLocalDateTimeText(end),
    allDay: wholeDays,
    location: event?.location ?? "",
    description: event?.description ?? "",
    participantUserIds: event ? event.participants.map((p) => p.userId) : [],
  };
}

/**
 * The first rule the values break before they may be sent, or null. A timed event may not end
 * before it starts; an all-day event whose end date is not after its start lasts its start day.
 */
export function eventFormProblem(values: EventFormValues): string | null {
  const start = parseLocalDateTime(values.startAt);
  const end = parseLocalDateTime(values.endAt);
  if (!start) return "Bitte einen gültigen Beginn angeben.";
  if (!end) return "Bitte ein gültiges Ende angeben.";
  if (!values.allDay && end.getTime() < start.getTime()) return "Das Ende liegt vor dem Beginn.";
  return null;
}

/** Start and end as the core takes them: instants in UTC, or whole days with an exclusive end. */
function times(values: EventFormValues): { startAt: string; endAt: string } {
  if (values.allDay) {
    const startKey = values.startAt.slice(0, 10);
    const endText = values.endAt.slice(0, 10);
    const endKey = endText > startKey ? endText : addDaysToDateKey(startKey, 1);
    return { startAt: `${startKey}T00:00:00.000Z`, endAt: `${endKey}T00:00:00.000Z` };
  }
  const instant = (text: string) => {
    const date = parseLocalDateTime(text);
    if (!date) throw new ScreenMessageError(`Ungültige Zeitangabe: ${text}`);
    return date.toISOString();
  };
  return { startAt: instant(values.startAt), endAt: instant(values.endAt) };
}

const orNull = (text: string) => (text === "" ? null : text);

function commonFields(values: EventFormValues) {
  return {
    title: values.title,
    ...times(values),
    allDay: values.allDay,
    location: orNull(values.location),
    description: orNull(values.description),
    participantUserIds: [...values.participantUserIds],
  };
}

export function toCreateInput(values: EventFormValues): CalendarEventInput {
  return { ...commonFields(values), calendarId: values.calendarId };
}

export function toUpdateInput(values: EventFormValues, scope: RecurrenceEditScope): CalendarEventUpdateInput {
  return { ...commonFields(values), recurrenceEditScope: scope };
}
