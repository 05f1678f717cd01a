// Calendars, their events and access, and the Google calendar connection.
import {
  Calendar,
  CalendarAccess,
  CalendarEvent,
  type GoogleAuthStart,
  GoogleCalendarCandidate,
  type GoogleConnectResult,
} from "@pellora/contracts";

import { type CoreHttp, dataListOnly, type Json, list, objectData, type OptionalToken, single } from "./http";
import { filterQuery, seg } from "./query";

export interface CalendarEventFilters {
  from?: string;
  to?: string;
  calendarId?: string;
  userId?: string;
  familyOnly?: boolean;
  dedupeRecurring?: boolean;
  limit?: number;
}

const authStart = objectData(
  "PELLORA_GOOGLE_AUTH_URL_INVALID",
  (d): d is GoogleAuthStart & Json =>
    typeof d.authUrl === "string" && typeof d.state === "string" && typeof d.redirectUri === "string",
);

const oauthStatus = objectData(
  "PELLORA_GOOGLE_OAUTH_STATUS_INVALID",
  (d): d is { status: string } & Json => typeof d.status === "string",
);

const connectResult = objectData(
  "PELLORA_GOOGLE_CONNECT_INVALID",
  (d): d is GoogleConnectResult =>
    typeof d.accountId === "string" && typeof d.externalAccountId === "string" && typeof d.displayName === "string",
);

export const calendarApi = (http: CoreHttp) => {
  const calendar = single(Calendar);
  const event = single(CalendarEvent);
  return {
    listCalendars: async () => http.get("/calendars", list(Calendar)),

    getCalendar: async (id: string) => http.get(`/calendars/${seg(id)}`, calendar),

    createCalendar: async (input: Json, token: string) => http.post("/calendars", calendar, { body: input, token }),

    updateCalendar: async (id: string, patch: Json, token: string) =>
      http.patch(`/calendars/${seg(id)}`, calendar, { body: patch, token }),

    deleteCalendar: async (id: string, token: string) => http.delete(`/calendars/${seg(id)}`, calendar, { token }),

    replaceCalendarAccess: async (id: string, access: Json[], token: string) =>
      http.put(`/calendars/${seg(id)}/access`, list(CalendarAccess), { body: access, token }),

    listCalendarEvents: async (filters: CalendarEventFilters = {}) =>
      http.get("/calendar/events", list(CalendarEvent), {
        query: filterQuery(filters, ["from", "to", "calendarId", "userId", "familyOnly", "dedupeRecurring", "limit"]),
      }),

    createCalendarEvent: async (input: Json, token?: OptionalToken) =>
      http.post("/calendar/events", event, { body: input, optionalToken: token }),

    updateCalendarEvent: async (id: string, patch: Json, token?: OptionalToken) =>
      http.patch(`/calendar/events/${seg(id)}`, event, { body: patch, optionalToken: token }),

    deleteCalendarEvent: async (id: string, recurrenceEditScope?: string, token?: OptionalToken) =>
      http.delete(`/calendar/events/${seg(id)}`, event, {
        query: [["recurrenceEditScope", recurrenceEditScope]],
        optionalToken: token,
      }),

    syncCalendar: async (id: string, token: string) => http.post(`/calendars/${seg(id)}/sync`, calendar, { token }),

    googleCalendarAuthUrl: async (input: { redirectUri: string; accountId?: string }, token: string) =>
      http.get("/calendar/google/auth-url", authStart, {
        query: [
          ["redirectUri", input.redirectUri, true],
          ["accountId", input.accountId],
        ],
        token,
      }),

    async googleCalendarOAuthStatus(state: string, token: string) {
      const data = await http.get("/calendar/google/callback-status", oauthStatus, {
        query: [["state", state, true]],
        token,
      });
      const account = data.account as { accountId?: unknown } | null | undefined;
      return {
        status: data.status,
        account: typeof account?.accountId === "string" ? { accountId: account.accountId } : undefined,
        error: typeof data.error === "string" ? data.error : undefined,
      };
    },

    async connectGoogleCalendar(
      input: { code: string; redirectUri: string; state?: string },
      token: string,
    ): Promise<GoogleConnectResult> {
      const data = await http.post("/calendar/google/connect", connectResult, { body: input, token });
      return { accountId: data.accountId, externalAccountId: data.externalAccountId, displayName: data.displayName };
    },

    listGoogleCalendars: async (accountId: string, token: string) =>
      http.get(`/calendar/google/accounts/${seg(accountId)}/calendars`, dataListOnly(GoogleCalendarCandidate), {
        token,
      }),

    importGoogleCalendars: async (calendars: Json[], token: string) =>
      http.post("/calendar/google/import", list(Calendar), { body: { provider: "GOOGLE", calendars }, token }),
  };
};
