// What the core renders into the calendar, library and canteen widgets (`renderData`).
import { z } from "zod";

import { LocalDate } from "./blocks";
import { Calendar, CalendarEvent } from "./calendar";

const Text = z.string().min(1);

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
  lastFetchedAt: z.string().nullable(),
  connectionOk: z.boolean(),
  totalLoans: z.number().int().min(0),
  nextDueDate: LocalDate.nullable(),
});
export type LibraryAccountSummary = z.infer<typeof LibraryAccountSummary>;

export const LibraryLoan = z.object({
  id: Text,
  accountId: Text,
  title: Text,
  mediaType: Text.nullable(),
  dueDate: LocalDate,
  status: z.enum(["OK", "DUE_SOON", "OVERDUE"]),
  renewable: z
    .boolean()
    .nullish()
    .transform((v) => v ?? null),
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
  currency: Text.default("EUR"),
  status: z.number().int().nullable(),
  retrievedAt: z.string().nullable(),
});
export type CanteenReservation = z.infer<typeof CanteenReservation>;

export const CanteenBooking = z.object({
  id: Text,
  integrationId: Text,
  accountName: Text,
  date: LocalDate,
  bookedAt: z.string().nullable(),
  title: Text,
  amount: z.number(),
  currency: Text.default("EUR"),
});
export type CanteenBooking = z.infer<typeof CanteenBooking>;

export const CanteenAccount = z.object({
  id: Text,
  name: Text,
  username: Text,
  displayName: Text.nullable(),
  cardId: Text.nullable(),
  lastFetchedAt: z.string().nullable(),
  connectionOk: z.boolean(),
  bookingCount: z.number().int().min(0),
  reservationCount: z.number().int().min(0).default(0),
  reservations: z.array(CanteenReservation).default([]),
  bookings: z.array(CanteenBooking).default([]),
});
export type CanteenAccount = z.infer<typeof CanteenAccount>;

/** Content of the "canteen.pca" widget. */
export const PcaCanteenRenderData = z.object({
  accounts: z.array(CanteenAccount),
  generatedAt: z.string(),
});
export type PcaCanteenRenderData = z.infer<typeof PcaCanteenRenderData>;
