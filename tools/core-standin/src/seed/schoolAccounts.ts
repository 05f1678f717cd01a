// What the library (LMSCloud) and canteen (PCA Kantine) connections last fetched for the demo
// children: the stored results of their latest sync runs, with dates around the seeding day.
import { addDaysToDateKey } from "@pellora/contracts";

import { canteenConnectionId, demoChildren, LIBRARY_PORTAL_URL, libraryConnectionId } from "./integrations";
import type { DemoMember } from "./people";

export interface LibraryAccountSync {
  id: string;
  name: string;
  portalUrl: string;
  lastFetchedAt: string | null;
  connectionOk: boolean;
  loans: {
    id: string;
    title: string;
    mediaType: string | null;
    dueDate: string;
    renewable: boolean | null;
  }[];
}

export interface CanteenAccountSync {
  id: string;
  name: string;
  username: string;
  displayName: string | null;
  cardId: string | null;
  lastFetchedAt: string | null;
  connectionOk: boolean;
  reservations: {
    id: string;
    date: string;
    title: string;
    price: number;
    currency: string;
    status: number | null;
    retrievedAt: string | null;
  }[];
  bookings: { id: string; date: string; bookedAt: string | null; title: string; amount: number; currency: string }[];
}

export interface DemoSchoolAccounts {
  librarySync: LibraryAccountSync[];
  canteenSync: CanteenAccountSync[];
}

const weekdayOf = (key: string) => new Date(`${key}T12:00:00Z`).getUTCDay();

/** The next `count` school days (Monday to Friday) from `key` on, `key` included. */
function schoolDaysFrom(key: string, count: number, step = 1): string[] {
  const days: string[] = [];
  for (let day = key; days.length < count; day = addDaysToDateKey(day, step)) {
    const w = weekdayOf(day);
    if (w !== 0 && w !== 6) days.push(day);
  }
  return days;
}

const MEALS = [
  "Spaghetti Bolognese",
  "Gemüselasagne",
  "Hähnchen mit Reis",
  "Kartoffelsuppe mit Würstchen",
  "Fischstäbchen mit Kartoffelpüree",
];

/** The demo children's library cards and canteen accounts, as last fetched shortly before `now`. */
export function demoSchoolAccounts(members: readonly DemoMember[], today: string, now: Date): DemoSchoolAccounts {
  const children = demoChildren(members);
  const fetched = new Date(now.getTime() - 25 * 60_000).toISOString();
  const [first, second] = children;
  const librarySync: LibraryAccountSync[] = [];
  const canteenSync: CanteenAccountSync[] = [];
  const loans: [string, string | null, number, boolean | null][][] = [
    [
      ["Die Schule der magischen Tiere", "Hörbuch-CD", -1, false],
      ["Die drei ??? Kids – Gefahr im Fußballstadion", "Buch", 1, true],
      ["Was ist was – Wale und Delfine", "Sachbuch", 9, true],
    ],
    [
      ["Gregs Tagebuch – Von Idioten umzingelt!", "Comic", 5, null],
      ["Das große Minecraft-Bauhandbuch", "Buch", 16, true],
    ],
  ];
  [first, second].forEach((child, i) => {
    if (!child) return;
    const accountId = libraryConnectionId(child.id);
    librarySync.push({
      id: accountId,
      name: `Stadtbücherei ${child.displayName}`,
      portalUrl: LIBRARY_PORTAL_URL,
      lastFetchedAt: fetched,
      connectionOk: true,
      loans: loans[i]!.map(([title, mediaType, days, renewable], n) => ({
        id: `${accountId}-loan-${n + 1}`,
        title,
        mediaType,
        dueDate: addDaysToDateKey(today, days),
        renewable,
      })),
    });
    const canteenId = canteenConnectionId(child.id);
    const ahead = schoolDaysFrom(addDaysToDateKey(today, 1), 3);
    const past = schoolDaysFrom(addDaysToDateKey(today, -1), 3, -1);
    canteenSync.push({
      id: canteenId,
      name: `Mensa ${child.displayName}`,
      username: child.displayName.toLowerCase(),
      displayName: child.displayName,
      cardId: null,
      lastFetchedAt: fetched,
      connectionOk: true,
      reservations: ahead.map((date, n) => ({
        id: `${canteenId}-res-${n + 1}`,
        date,
        title: MEALS[(n + i * 2) % MEALS.length]!,
        price: 3.8,
        currency: "EUR",
        status: 1,
        retrievedAt: null,
      })),
      bookings: [
        ...past.map((date, n) => ({
          id: `${canteenId}-booking-${n + 1}`,
          date,
          bookedAt: `${date}T10:${String(40 + n * 5).padStart(2, "0")}:00.000Z`,
          title: MEALS[(n + 3 + i) % MEALS.length]!,
          amount: -3.8,
          currency: "EUR",
        })),
        {
          id: `${canteenId}-booking-topup`,
          date: past[2]!,
          bookedAt: null,
          title: "Guthaben aufgeladen",
          amount: 20,
          currency: "EUR",
        },
      ],
    });
  });
  return { librarySync, canteenSync };
}
