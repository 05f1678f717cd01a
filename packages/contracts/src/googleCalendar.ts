// The Google calendar connection: the sign-in attempt, its outcome, the account's calendars
// and the body that imports one of them.
import { z } from "zod";

import { Id } from "./blocks";
import { CalendarInput, CalendarProvider } from "./calendar";

export const GoogleAuthStart = z.object({
  authUrl: z.string().min(1),
  state: z.string().min(1),
  redirectUri: z.string().min(1),
});
export type GoogleAuthStart = z.infer<typeof GoogleAuthStart>;

/** "COMPLETED", "FAILED" and "EXPIRED" end an attempt; any other status means it is still open. */
export const GOOGLE_FINAL_STATUSES = ["COMPLETED", "FAILED", "EXPIRED"] as const;

export const GoogleOAuthStatus = z.looseObject({
  status: z.string(),
  account: z.looseObject({ accountId: Id }).optional(),
  error: z.string().optional(),
});
export type GoogleOAuthStatus = z.infer<typeof GoogleOAuthStatus>;

export const GoogleConnectInput = z.object({
  code: z.string().trim().min(1),
  redirectUri: z.string().min(1),
  state: z.string().optional(),
});

export const GoogleConnectResult = z.looseObject({
  accountId: Id,
  externalAccountId: z.string(),
  displayName: z.string(),
});
export type GoogleConnectResult = z.infer<typeof GoogleConnectResult>;

/** A calendar of a connected Google account that may be imported. */
export const GoogleCalendarCandidate = z.object({
  id: z.string().min(1),
  name: z.string(),
  color: z.string().nullable(),
  readOnly: z.boolean(),
  provider: CalendarProvider,
});
export type GoogleCalendarCandidate = z.infer<typeof GoogleCalendarCandidate>;

export const GoogleCalendarImportInput = z.object({
  provider: z.literal("GOOGLE"),
  calendars: z
    .array(
      CalendarInput.extend({
        provider: z.literal("GOOGLE"),
        externalId: z.string().trim().min(1),
        calendarAccountId: Id,
      }),
    )
    .min(1),
});
export type GoogleCalendarImportInput = z.input<typeof GoogleCalendarImportInput>;
