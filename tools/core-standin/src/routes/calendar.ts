// Calendars with their per-person rights, and their events: listing by period and calendar,
// and changes checked against the rights of the session's person.
import { randomUUID } from "node:crypto";

import {
  Calendar,
  CalendarAccess,
  CalendarAccessInput,
  CalendarEvent,
  CalendarEventInput,
  CalendarEventUpdateInput,
  CalendarInput,
  CalendarUpdateInput,
  listEnvelope,
  RecurrenceEditScope,
  singleEnvelope,
} from "@pellora/contracts";
import { z } from "zod/mini";

import { ApiFailure, parseBody, type Route } from "../router";
import { calendarEventRecord, calendarSummary } from "../seed/calendar";
import type { ApiState, Session } from "../state";
import { syncCalendarNow } from "./googleCalendar";
import { allowOnly, announce, holds, memberOf, sessionOf } from "./members";

type Right = "canView" | "canCreate" | "canEdit" | "canDelete";

function calendarOf(state: ApiState, id: string): Calendar {
  const calendar = state.data.calendars.find((c) => c.id === id);
  if (!calendar) throw new ApiFailure(404, "NOT_FOUND", "Diesen Kalender gibt es nicht.");
  return calendar;
}

function eventOf(state: ApiState, id: string): CalendarEvent {
  const event = state.data.events.find((e) => e.id === id);
  if (!event) throw new ApiFailure(404, "NOT_FOUND", "Diesen Termin gibt es nicht.");
  return event;
}

/** Whether the session's person has `right` on `calendar` ("admin" has every right). */
function may(state: ApiState, session: Session, calendar: Calendar, right: Right): boolean {
  if (holds(state, session, "admin")) return true;
  return calendar.access.some((a) => a.userId === session.userId && a[right]);
}

/** Calendar administration: a parent session whose person holds `admin.calendar` (or `admin`). */
function mayManage(state: ApiState, session: Session): boolean {
  return session.scope === "PARENT" && holds(state, session, "admin.calendar");
}
const MANAGE_RIGHT = "Dafür fehlt das Recht „admin.calendar“.";

/** What a refused calendar body says about its first field that does not fit. */
export const CALENDAR_MESSAGES: Readonly<Record<string, string>> = {
  "name:too_big": "Der Name darf höchstens 160 Zeichen haben.",
  "name:too_small": "Der Name darf nicht leer sein.",
  "color:too_big": "Die Farbe darf höchstens 32 Zeichen haben.",
};

/** Checks a change to the events of `calendar`: a session, a writable calendar and the right. */
function changeAllowed(state: ApiState, session: Session | null, calendar: Calendar, right: Right): Session {
  const user = sessionOf(session);
  if (calendar.readOnly) throw new ApiFailure(403, "CALENDAR_READ_ONLY", "Dieser Kalender ist schreibgeschützt.");
  allowOnly(may(state, user, calendar, right), "Dafür fehlt dir die Berechtigung in diesem Kalender.");
  return user;
}

function accessList(state: ApiState, calendarId: string, entries: CalendarAccessInput[]): CalendarAccess[] {
  for (const entry of entries) memberOf(state, entry.userId);
  return entries.map((entry) => ({ id: `acc-${randomUUID()}`, calendarId, ...entry }));
}

/** Keeps the copies of a calendar that its events carry in step with it. */
function refreshEventCalendars(state: ApiState, calendar: Calendar): void {
  for (const event of state.data.events)
    if (event.calendarId === calendar.id) event.calendar = calendarSummary(calendar);
}

/** The events a change reaches: the one event, or with "SERIES" every date of its series. */
function affected(state: ApiState, event: CalendarEvent, scope: RecurrenceEditScope): CalendarEvent[] {
  const seriesId = event.recurringEventId ?? (event.recurrenceInstanceType === "MASTER" ? event.id : null);
  if (scope !== "SERIES" || seriesId === null) return [event];
  return state.data.events.filter((e) => e === event || e.recurringEventId === seriesId || e.id === seriesId);
}

function checkSpan(startAt: string, endAt: string): void {
  if (Date.parse(endAt) < Date.parse(startAt)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Das Ende des Termins liegt vor seinem Beginn.");
  }
}

const instantQuery = (query: URLSearchParams, key: string): number | null => {
  const text = query.get(key);
  if (text === null || text === "") return null;
  const value = Date.parse(text);
  if (Number.isNaN(value)) throw new ApiFailure(400, "VALIDATION_ERROR", `Der Zeitpunkt "${key}" ist ungültig.`);
  return value;
};

export const calendarRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/calendars$/,
    token: "none",
    schema: listEnvelope(Calendar),
    handle: ({ state }) => ({ data: state.data.calendars, meta: { count: state.data.calendars.length } }),
  },
  {
    method: "GET",
    pattern: /^\/calendars\/([^/]+)$/,
    token: "none",
    schema: singleEnvelope(Calendar),
    handle: ({ params, state }) => ({ data: calendarOf(state, params[0]!) }),
  },
  {
    method: "POST",
    pattern: /^\/calendars$/,
    token: "required",
    schema: singleEnvelope(Calendar),
    handle: ({ body, session, state }) => {
      const user = sessionOf(session);
      allowOnly(mayManage(state, user), MANAGE_RIGHT);
      const input = parseBody(CalendarInput, body, CALENDAR_MESSAGES);
      const id = `cal-${randomUUID()}`;
      const now = new Date().toISOString();
      const calendar: Calendar = {
        id,
        familyId: state.data.family.id,
        name: input.name,
        color: input.color,
        provider: input.provider,
        externalId: input.externalId ?? null,
        calendarAccountId: input.calendarAccountId ?? null,
        readOnly: input.readOnly,
        selected: input.selected,
        active: input.active,
        isFamilyCalendar: input.isFamilyCalendar,
        syncStatus: "SYNCED",
        lastSyncAt: null,
        lastSyncError: null,
        accountStatus: null,
        createdAt: now,
        updatedAt: now,
        access: accessList(state, id, input.access),
      };
      state.data.calendars.push(calendar);
      announce(state, "calendar.created", user, { calendarId: id });
      return { data: calendar };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/calendars\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(Calendar),
    handle: ({ params, body, session, state }) => {
      const user = sessionOf(session);
      allowOnly(mayManage(state, user), MANAGE_RIGHT);
      const calendar = calendarOf(state, params[0]!);
      const { access, ...fields } = parseBody(CalendarUpdateInput, body, CALENDAR_MESSAGES);
      const defined = Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined));
      Object.assign(calendar, defined, { updatedAt: new Date().toISOString() });
      if (access) calendar.access = accessList(state, calendar.id, access);
      refreshEventCalendars(state, calendar);
      announce(state, "calendar.updated", user, { calendarId: calendar.id });
      return { data: calendar };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/calendars\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(Calendar),
    handle: ({ params, session, state }) => {
      const user = sessionOf(session);
      allowOnly(mayManage(state, user), MANAGE_RIGHT);
      const calendar = calendarOf(state, params[0]!);
      state.data.calendars = state.data.calendars.filter((c) => c !== calendar);
      state.data.events = state.data.events.filter((e) => e.calendarId !== calendar.id);
      announce(state, "calendar.deleted", user, { calendarId: calendar.id });
      return { data: calendar };
    },
  },
  {
    method: "PUT",
    pattern: /^\/calendars\/([^/]+)\/access$/,
    token: "required",
    schema: listEnvelope(CalendarAccess),
    handle: ({ params, body, session, state }) => {
      const user = sessionOf(session);
      allowOnly(mayManage(state, user), MANAGE_RIGHT);
      const calendar = calendarOf(state, params[0]!);
      calendar.access = accessList(state, calendar.id, parseBody(z.array(CalendarAccessInput), body));
      announce(state, "calendar.access.updated", user, { calendarId: calendar.id });
      return { data: calendar.access, meta: { count: calendar.access.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/calendars\/([^/]+)\/sync$/,
    token: "required",
    schema: singleEnvelope(Calendar),
    handle: ({ params, session, state }) => {
      const user = sessionOf(session);
      allowOnly(mayManage(state, user), MANAGE_RIGHT);
      const calendar = calendarOf(state, params[0]!);
      syncCalendarNow(state, calendar);
      announce(state, "calendar.sync.completed", user, { calendarId: calendar.id });
      return { data: calendar };
    },
  },
  {
    method: "GET",
    pattern: /^\/calendar\/events$/,
    token: "none",
    schema: listEnvelope(CalendarEvent),
    handle: ({ query, state }) => {
      const from = instantQuery(query, "from");
      const to = instantQuery(query, "to");
      const calendarId = query.get("calendarId");
      const userId = query.get("userId");
      const familyOnly = query.get("familyOnly") === "true";
      const limitText = query.get("limit");
      const limit = limitText === null ? Number.POSITIVE_INFINITY : Number(limitText);
      if (!(limit >= 0)) throw new ApiFailure(400, "VALIDATION_ERROR", "Die Anzahl ist ungültig.");
      const shown = new Set(
        state.data.calendars
          .filter(
            (c) =>
              c.active &&
              (!calendarId || c.id === calendarId) &&
              (!familyOnly || c.isFamilyCalendar) &&
              (!userId || c.access.some((a) => a.userId === userId && a.canView)),
          )
          .map((c) => c.id),
      );
      const data = state.data.events
        .filter((e) => shown.has(e.calendarId))
        .filter((e) => (to === null || Date.parse(e.startAt) < to) && (from === null || Date.parse(e.endAt) > from))
        .sort((a, b) => Date.parse(a.startAt) - Date.parse(b.startAt))
        .slice(0, limit);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/calendar\/events$/,
    token: "optional",
    schema: singleEnvelope(CalendarEvent),
    handle: ({ body, session, state }) => {
      const input = parseBody(CalendarEventInput, body);
      const calendar = calendarOf(state, input.calendarId);
      const user = changeAllowed(state, session, calendar, "canCreate");
      checkSpan(input.startAt, input.endAt);
      for (const id of input.participantUserIds) memberOf(state, id);
      const event = calendarEventRecord(calendar, {
        ...input,
        id: `evt-${randomUUID()}`,
        participants: input.participantUserIds.map((userId) => ({
          userId,
          role: userId === user.userId ? "OWNER" : "PARTICIPANT",
        })),
        at: new Date().toISOString(),
      });
      state.data.events.push(event);
      announce(state, "calendar.event.created", user, { eventId: event.id, calendarId: calendar.id });
      return { data: event };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/calendar\/events\/([^/]+)$/,
    token: "optional",
    schema: singleEnvelope(CalendarEvent),
    handle: ({ params, body, session, state }) => {
      const event = eventOf(state, params[0]!);
      const user = changeAllowed(state, session, calendarOf(state, event.calendarId), "canEdit");
      const { participantUserIds, recurrenceEditScope, ...fields } = parseBody(CalendarEventUpdateInput, body);
      checkSpan(fields.startAt ?? event.startAt, fields.endAt ?? event.endAt);
      for (const id of participantUserIds ?? []) memberOf(state, id);
      const targets = affected(state, event, recurrenceEditScope);
      // A change of the whole series moves every date by as much as this one moved.
      const startShift = fields.startAt === undefined ? 0 : Date.parse(fields.startAt) - Date.parse(event.startAt);
      const endShift = fields.endAt === undefined ? 0 : Date.parse(fields.endAt) - Date.parse(event.endAt);
      const now = new Date().toISOString();
      for (const target of targets) {
        const { startAt: _s, endAt: _e, ...rest } = fields;
        const defined = Object.fromEntries(Object.entries(rest).filter(([, v]) => v !== undefined));
        const times =
          target === event
            ? { startAt: fields.startAt ?? event.startAt, endAt: fields.endAt ?? event.endAt }
            : {
                startAt: new Date(Date.parse(target.startAt) + startShift).toISOString(),
                endAt: new Date(Date.parse(target.endAt) + endShift).toISOString(),
              };
        Object.assign(target, defined, times, { updatedAt: now, version: target.version + 1 });
        if (recurrenceEditScope === "THIS_INSTANCE" && target.recurrenceInstanceType === "INSTANCE") {
          target.recurrenceInstanceType = "EXCEPTION";
        }
        if (participantUserIds) {
          target.participants = participantUserIds.map((userId) => ({
            id: `${target.id}-p-${randomUUID()}`,
            calendarEventId: target.id,
            userId,
            role: "PARTICIPANT" as const,
          }));
        }
      }
      announce(state, "calendar.event.updated", user, {
        eventId: event.id,
        calendarId: event.calendarId,
        recurringEventId: event.recurringEventId,
      });
      return { data: event };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/calendar\/events\/([^/]+)$/,
    token: "optional",
    schema: singleEnvelope(CalendarEvent),
    handle: ({ params, query, session, state }) => {
      const scope = query.get("recurrenceEditScope");
      if (scope !== null && !RecurrenceEditScope.safeParse(scope).success) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Diese Auswahl für Serientermine gibt es nicht.");
      }
      const event = eventOf(state, params[0]!);
      const user = changeAllowed(state, session, calendarOf(state, event.calendarId), "canDelete");
      const gone = new Set(affected(state, event, (scope ?? "THIS_INSTANCE") as RecurrenceEditScope));
      state.data.events = state.data.events.filter((e) => !gone.has(e));
      announce(state, "calendar.event.deleted", user, {
        eventId: event.id,
        calendarId: event.calendarId,
        recurringEventId: event.recurringEventId,
      });
      return { data: event };
    },
  },
];
