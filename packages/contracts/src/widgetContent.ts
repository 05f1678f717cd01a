// What the core renders into the calendar, library and canteen widgets (`renderData`).
import { z } from "zod/mini";

import { LocalDate } from "./blocks";
import { Calendar, CalendarEvent } from "./calendar";

const Text = z.string().check(z.minLength(1));

/** Content of the "calendar.agenda" and "calendar.view" widgets. */
export const CalendarRenderData = z.object({
  calendars: z.array(Calendar),
  events: z.array(CalendarEvent),
  generatedAt: z.string(),
});
export type CalendarRenderData = z.infer<typeof CalendarRenderData>;

export const LibraryAccountSummary = z.object({
  id: Text,
  name: Text,
  portalUrl: Text,
  lastFetchedAt: z.nullable(z.string()),
  connectionOk: z.boolean(),
  totalLoans: z.number().check(z.int(), z.minimum(0)),
  nextDueDate: z.nullable(LocalDate),
});
export type LibraryAccountSummary = z.infer<typeof LibraryAccountSummary>;

export const LibraryLoan = z.object({
  id: Text,
  accountId: Text,
  title: Text,
  mediaType: z.nullable(Text),
  dueDate: LocalDate,
  status: z.enum(["OK", "DUE_SOON", "OVERDUE"]),
  renewable: z.pipe(
    z.nullish(z.boolean()),
    z.transform((v) => v ?? null),
  ),
});
export type LibraryLoan = z.infer<typeof LibraryLoan>;

/** Content of the "library.loans" widget. */
export const LibraryLoansRenderData = z.object({
  accounts: z.array(LibraryAccountSummary),
  loans: z.array(LibraryLoan),
  generatedAt: z.string(),
});
export type LibraryLoansRenderData = z.infer<typeof LibraryLoansRenderData>;

export const CanteenReservation = z.object({
  id: Text,
  integrationId: Text,
  accountName: Text,
  date: LocalDate,
  title: Text,
  price: z.number(),
  currency: z._default(Text, "EUR"),
  status: z.nullable(z.number().check(z.int())),
  retrievedAt: z.nullable(z.string()),
});
export type CanteenReservation = z.infer<typeof CanteenReservation>;

export const CanteenBooking = z.object({
  id: Text,
  integrationId: Text,
  accountName: Text,
  date: LocalDate,
  bookedAt: z.nullable(z.string()),
  title: Text,
  amount: z.number(),
  currency: z._default(Text, "EUR"),
});
export type CanteenBooking = z.infer<typeof CanteenBooking>;

export const CanteenAccount = z.object({
  id: Text,
  name: Text,
  username: Text,
  displayName: z.nullable(Text),
  cardId: z.nullable(Text),
  lastFetchedAt: z.nullable(z.string()),
  connectionOk: z.boolean(),
  bookingCount: z.number().check(z.int(), z.minimum(0)),
  reservationCount: z._default(z.number().check(z.int(), z.minimum(0)), 0),
  reservations: z._default(z.array(CanteenReservation), []),
  bookings: z._default(z.array(CanteenBooking), []),
});
export type CanteenAccount = z.infer<typeof CanteenAccount>;

/** Content of the "canteen.pca" widget. */
export const PcaCanteenRenderData = z.object({
  accounts: z.array(CanteenAccount),
  generatedAt: z.string(),
});
export type PcaCanteenRenderData = z.infer<typeof PcaCanteenRenderData>;
