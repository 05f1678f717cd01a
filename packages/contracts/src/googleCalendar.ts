// The Google calendar connection: the sign-in attempt, its outcome, the account's calendars
// and the body that imports one of them.
import { z } from "zod/mini";

import { Id } from "./blocks";
import { CalendarInput, CalendarProvider } from "./calendar";

export const GoogleAuthStart = z.object({
  authUrl: z.string(),
  state: z.string(),
  redirectUri: z.string(),
});
export type GoogleAuthStart = z.infer<typeof GoogleAuthStart>;

/** "COMPLETED", "FAILED" and "EXPIRED" end an attempt; any other status means it is still open. */
export const GOOGLE_FINAL_STATUSES = ["COMPLETED", "FAILED", "EXPIRED"] as const;

export const GoogleOAuthStatus = z.looseObject({
  status: z.string(),
  account: z.optional(z.looseObject({ accountId: Id })),
  error: z.optional(z.string()),
});
export type GoogleOAuthStatus = z.infer<typeof GoogleOAuthStatus>;

export const GoogleConnectInput = z.object({
  code: z.string().check(z.trim(), z.minLength(1)),
  redirectUri: z.string().check(z.minLength(1)),
  state: z.optional(z.string()),
});

export const GoogleConnectResult = z.looseObject({
  accountId: Id,
  externalAccountId: z.string(),
  displayName: z.string(),
});
export type GoogleConnectResult = z.infer<typeof GoogleConnectResult>;

/** A calendar of a connected Google account that may be imported. */
export const GoogleCalendarCandidate = z.object({
  id: z.string(),
  name: z.string(),
  color: z.nullable(z.string()),
  readOnly: z.boolean(),
  provider: CalendarProvider,
});
export type GoogleCalendarCandidate = z.infer<typeof GoogleCalendarCandidate>;

export const GoogleCalendarImportInput = z.object({
  provider: z.literal("GOOGLE"),
  calendars: z
    .array(
      z.extend(CalendarInput, {
        provider: z.literal("GOOGLE"),
        externalId: z.string().check(z.trim(), z.minLength(1)),
        calendarAccountId: Id,
      }),
    )
    .check(z.minLength(1)),
});
export type GoogleCalendarImportInput = z.input<typeof GoogleCalendarImportInput>;
