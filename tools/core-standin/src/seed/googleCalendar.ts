// Recorded demo data of the Google side: the accounts a parent can connect, the calendars each
// offers, and one imported work calendar whose sign-in has lapsed (its sync fails until the
// account is connected again).
import type { Calendar, GoogleCalendarCandidate } from "@pellora/contracts";

import type { DemoPeople } from "./people";

export interface GoogleAccount {
  accountId: string;
  externalAccountId: string;
  displayName: string;
  /** False once Google no longer accepts the stored sign-in. */
  authorized: boolean;
}

/** The account the fake sign-in page signs into, with its calendars. */
export const FAKE_GOOGLE_ACCOUNT = {
  externalAccountId: "familie.beispiel@gmail.com",
  displayName: "Familie Beispiel",
};

export const FAKE_GOOGLE_CALENDARS: GoogleCalendarCandidate[] = [
  { id: "familie.beispiel@gmail.com", name: "Familie Beispiel", color: "#0b8043", readOnly: false, provider: "GOOGLE" },
  {
    id: "sportverein-tsv@group.calendar.google.com",
    name: "TSV Sportverein",
    color: "#f4511e",
    readOnly: true,
    provider: "GOOGLE",
  },
  {
    id: "de.german#holiday@group.v.calendar.google.com",
    name: "Feiertage in Deutschland",
    color: null,
    readOnly: true,
    provider: "GOOGLE",
  },
];

export const LAPSED_ACCOUNT: GoogleAccount = {
  accountId: "gacc-anna-work",
  externalAccountId: "anna.arbeit@gmail.com",
  displayName: "Anna (Arbeit)",
  authorized: false,
};

export const LAPSED_SYNC_MESSAGE = "Google hat die gespeicherte Anmeldung abgelehnt (invalid_grant).";

/** Anna's work calendar from Google, whose last sync failed because the sign-in lapsed. */
export function lapsedGoogleCalendar(people: DemoPeople, at: string): Calendar {
  const anna = people.members.find((m) => m.user.role === "PARENT")?.user.id;
  const id = "cal-google-work";
  return {
    id,
    familyId: people.family.id,
    name: "Arbeit (Google)",
    color: "#8e24aa",
    provider: "GOOGLE",
    externalId: "anna.arbeit@gmail.com",
    calendarAccountId: LAPSED_ACCOUNT.accountId,
    readOnly: false,
    selected: true,
    active: true,
    isFamilyCalendar: false,
    syncStatus: "ERROR",
    lastSyncAt: at,
    lastSyncError: { category: "AUTH_ERROR", message: LAPSED_SYNC_MESSAGE, at },
    accountStatus: "AUTH_REQUIRED",
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: at,
    access: anna
      ? [
          {
            id: `acc-google-work-${anna}`,
            calendarId: id,
            userId: anna,
            canView: true,
            canCreate: true,
            canEdit: true,
            canDelete: true,
          },
        ]
      : [],
  };
}
