// Calendars, their events and access, and the Google calendar connection.
import { Calendar, CalendarAccess, CalendarEvent, GoogleCalendarCandidate } from "@pellora/contracts";

import {
  checkDataList,
  type CoreHttp,
  type Json,
  optionalText,
  requiredToken,
  requireObjectData,
  unwrapEnvelope,
  unwrapListEnvelope,
} from "./http";
import { buildQuery, seg } from "./query";

export interface CalendarEventFilters {
  from?: string;
  to?: string;
  calendarId?: string;
  userId?: string;
  familyOnly?: boolean;
  dedupeRecurring?: boolean;
  limit?: number;
}

export const calendarApi = (http: CoreHttp) => ({
  async listCalendars() {
    return unwrapListEnvelope(Calendar, await http.request("/calendars"));
  },

  async getCalendar(id: string) {
    return unwrapEnvelope(Calendar, await http.request(`/calendars/${seg(id)}`));
  },

  async createCalendar(input: Json, token: string) {
    return unwrapEnvelope(
      Calendar,
      await http.request("/calendars", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  },

  async updateCalendar(id: string, patch: Json, token: string) {
    return unwrapEnvelope(
      Calendar,
      await http.request(`/calendars/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  },

  async deleteCalendar(id: string, token: string) {
    return unwrapEnvelope(
      Calendar,
      await http.request(`/calendars/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  },

  async replaceCalendarAccess(id: string, access: Json[], token: string) {
    return unwrapListEnvelope(
      CalendarAccess,
      await http.request(`/calendars/${seg(id)}/access`, {
        method: "PUT",
        body: access,
        headers: requiredToken(token),
      }),
    );
  },

  async listCalendarEvents(filters: CalendarEventFilters = {}) {
    const q = buildQuery([
      ["from", filters.from],
      ["to", filters.to],
      ["calendarId", filters.calendarId],
      ["userId", filters.userId],
      ["familyOnly", filters.familyOnly],
      ["dedupeRecurring", filters.dedupeRecurring],
      ["limit", filters.limit],
    ]);
    return unwrapListEnvelope(CalendarEvent, await http.request(`/calendar/events${q}`));
  },

  async createCalendarEvent(input: Json, token?: string | null) {
    return unwrapEnvelope(
      CalendarEvent,
      await http.request("/calendar/events", { method: "POST", body: input, headers: optionalText(token) }),
    );
  },

  async updateCalendarEvent(id: string, patch: Json, token?: string | null) {
    return unwrapEnvelope(
      CalendarEvent,
      await http.request(`/calendar/events/${seg(id)}`, { method: "PATCH", body: patch, headers: optionalText(token) }),
    );
  },

  async deleteCalendarEvent(id: string, recurrenceEditScope?: string, token?: string | null) {
    const q = buildQuery([["recurrenceEditScope", recurrenceEditScope]]);
    return unwrapEnvelope(
      CalendarEvent,
      await http.request(`/calendar/events/${seg(id)}${q}`, { method: "DELETE", headers: optionalText(token) }),
    );
  },

  async syncCalendar(id: string, token: string) {
    return unwrapEnvelope(
      Calendar,
      await http.request(`/calendars/${seg(id)}/sync`, { method: "POST", headers: requiredToken(token) }),
    );
  },

  async googleCalendarAuthUrl(input: { redirectUri: string; accountId?: string }, token: string) {
    const q = buildQuery([
      ["redirectUri", input.redirectUri, true],
      ["accountId", input.accountId],
    ]);
    const raw = await http.request(`/calendar/google/auth-url${q}`, { headers: requiredToken(token) });
    const data = requireObjectData(
      "PELLORA_GOOGLE_AUTH_URL_INVALID",
      raw,
      (d) => typeof d.authUrl === "string" && typeof d.state === "string" && typeof d.redirectUri === "string",
    );
    return data as { authUrl: string; state: string; redirectUri: string } & Json;
  },

  async googleCalendarOAuthStatus(state: string, token: string) {
    const q = buildQuery([["state", state, true]]);
    const raw = await http.request(`/calendar/google/callback-status${q}`, { headers: requiredToken(token) });
    const data = requireObjectData("PELLORA_GOOGLE_OAUTH_STATUS_INVALID", raw, (d) => typeof d.status === "string");
    const account = data.account as { accountId?: unknown } | null | undefined;
    return {
      status: data.status as string,
      account: typeof account?.accountId === "string" ? { accountId: account.accountId } : undefined,
      error: typeof data.error === "string" ? data.error : undefined,
    };
  },

  async connectGoogleCalendar(input: { code: string; redirectUri: string; state?: string }, token: string) {
    const raw = await http.request("/calendar/google/connect", {
      method: "POST",
      body: input,
      headers: requiredToken(token),
    });
    const data = requireObjectData(
      "PELLORA_GOOGLE_CONNECT_INVALID",
      raw,
      (d) =>
        typeof d.accountId === "string" && typeof d.externalAccountId === "string" && typeof d.displayName === "string",
    );
    return {
      accountId: data.accountId as string,
      externalAccountId: data.externalAccountId as string,
      displayName: data.displayName as string,
    };
  },

  async listGoogleCalendars(accountId: string, token: string) {
    return checkDataList(
      GoogleCalendarCandidate,
      await http.request(`/calendar/google/accounts/${seg(accountId)}/calendars`, { headers: requiredToken(token) }),
    );
  },

  async importGoogleCalendars(calendars: Json[], token: string) {
    return unwrapListEnvelope(
      Calendar,
      await http.request("/calendar/google/import", {
        method: "POST",
        body: { provider: "GOOGLE", calendars },
        headers: requiredToken(token),
      }),
    );
  },
});
