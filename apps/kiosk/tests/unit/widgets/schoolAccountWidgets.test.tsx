import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { CanteenAccount, LibraryLoansRenderData } from "@pellora/contracts";

import { PcaCanteenWidget } from "../../../src/features/widgets/canteen.pca/PcaCanteenWidget";
import { LibraryLoansWidget, nextReturnTone } from "../../../src/features/widgets/library.loans/LibraryLoansWidget";
import { formatDayLabel, formatMoney, formatStamp } from "../../../src/lib/germanFormat";
import { widgetOf } from "./widgetFixtures";

afterEach(cleanup);

// Tuesday 10 March 2026, 09:00 in Berlin.
const NOW = new Date("2026-03-10T09:00:00+01:00");

const account = (id: string, extra: Partial<LibraryLoansRenderData["accounts"][number]> = {}) => ({
  id,
  name: `Bücherei ${id}`,
  portalUrl: "https://library.example/",
  lastFetchedAt: "2026-03-10T07:30:00Z",
  connectionOk: true,
  totalLoans: 2,
  nextDueDate: "2026-03-20",
  ...extra,
});
const loan = (id: string, extra: Partial<LibraryLoansRenderData["loans"][number]> = {}) => ({
  id,
  accountId: "a",
  title: `Buch ${id}`,
  mediaType: "Buch",
  dueDate: "2026-03-20",
  status: "OK" as const,
  renewable: null,
  ...extra,
});

function library(
  data: Partial<LibraryLoansRenderData> | null,
  settings: Record<string, unknown> = {},
  status = "READY",
) {
  const renderData = data && { accounts: [account("a")], loans: [], generatedAt: "2026-03-10T07:31:00Z", ...data };
  return render(
    <LibraryLoansWidget
      widget={widgetOf("library.loans", renderData, settings, { status: status as "READY" })}
      now={NOW}
    />,
  );
}

describe("formats", () => {
  it.each([
    ["2026-03-03", "Di., 03.03."],
    ["2026-02-30", "2026-02-30"],
    ["bald", "bald"],
  ])("day label of %s", (key, text) => expect(formatDayLabel(key)).toBe(text));

  it.each([
    [3.5, "EUR", "3,50 €"],
    [-3.8, "EUR", "3,80 €"],
    [2, "XYZ-", "2,00 XYZ-"],
  ])("money %s %s", (amount, currency, text) =>
    expect(formatMoney(amount, currency).replace(/\u00a0/g, " ")).toBe(text),
  );

  it("keeps an invalid time stamp as its text", () => expect(formatStamp("gestern")).toBe("gestern"));
});

describe("library loans widget", () => {
  it.each([
    ["2026-03-09", "red"],
    ["2026-03-10", "amber"],
    ["2026-03-12", "amber"],
    ["2026-03-13", "grey"],
  ])("next return on %s reads %s", (due, tone) => expect(nextReturnTone(due, "2026-03-10")).toBe(tone));

  it("asks for a connection without content or when one is required", () => {
    library(null);
    expect(screen.getByText(/Bitte LMSCloud-Verbindung/)).toBeTruthy();
    cleanup();
    library({}, {}, "CONFIG_REQUIRED");
    expect(screen.getByText(/Bitte LMSCloud-Verbindung/)).toBeTruthy();
  });

  it("shows the overview per account and the loans tinted by their state", () => {
    library({
      accounts: [account("a", { nextDueDate: "2026-03-09" }), account("b", { connectionOk: false, nextDueDate: null })],
      loans: [
        loan("1", { status: "OVERDUE", renewable: false, dueDate: "2026-03-09" }),
        loan("2", { status: "DUE_SOON", accountId: "gone", renewable: true, mediaType: null }),
      ],
    });
    const first = screen.getByTestId("library-loans-overview-a");
    expect(first.textContent).toContain("Nächste Rückgabe Mo., 09.03.");
    expect(within(first).getByText(/Nächste Rückgabe/).className).toContain("text-red-700");
    const second = screen.getByTestId("library-loans-overview-b");
    expect(second.textContent).toContain("Keine offenen Ausleihen");
    expect(second.textContent).toContain("Abruf fehlgeschlagen");
    expect(second.className).toContain("bg-red-50");

    const overdue = screen.getByTestId("library-loan-1");
    expect(overdue.className).toContain("bg-red-50");
    expect(overdue.textContent).toContain("Bücherei a");
    expect(overdue.textContent).toContain("Nicht verlängerbar");
    expect(overdue.textContent).toContain("RückgabeMo., 09.03.");
    const soon = screen.getByTestId("library-loan-2");
    expect(soon.className).toContain("bg-amber-50");
    expect(soon.textContent).not.toContain("Bücherei");
    expect(soon.textContent).toContain("Verlängerbar");
    expect(screen.getByText("Mindestens ein Konto konnte zuletzt nicht aktualisiert werden.")).toBeTruthy();
  });

  it("folds the list behind a toggle only with overview and folding on", () => {
    library({ loans: [loan("1")] }, { showOverview: true, expandable: true });
    const toggle = screen.getByTestId("library-loans-expand-toggle");
    expect(toggle.textContent).toBe("Ausleihen anzeigen (1)");
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByTestId("library-loans-list")).toBeNull();
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe("Ausleihen ausblenden");
    expect(screen.getByTestId("library-loans-list")).toBeTruthy();
    cleanup();

    library({ loans: [] }, { showOverview: false, expandable: true });
    expect(screen.queryByTestId("library-loans-expand-toggle")).toBeNull();
    expect(screen.queryByTestId("library-loans-overview")).toBeNull();
    expect(screen.getByTestId("library-loans-empty").textContent).toContain("Keine Rückgaben im Zeitraum");
  });
});

const canteenAccount = (id: string, extra: Partial<CanteenAccount> = {}): CanteenAccount => ({
  id,
  name: `Mensa ${id}`,
  username: id,
  displayName: null,
  cardId: null,
  lastFetchedAt: "2026-03-10T07:30:00Z",
  connectionOk: true,
  bookingCount: 1,
  reservationCount: 1,
  reservations: [
    {
      id: `${id}-r`,
      integrationId: id,
      accountName: id,
      date: "2026-03-11",
      title: "Gemüselasagne",
      price: 3.8,
      currency: "EUR",
      status: 1,
      retrievedAt: "2026-03-11T11:45:00Z",
    },
  ],
  bookings: [
    {
      id: `${id}-b`,
      integrationId: id,
      accountName: id,
      date: "2026-03-09",
      bookedAt: null,
      title: "Spaghetti",
      amount: -3.8,
      currency: "EUR",
    },
  ],
  ...extra,
});

function canteen(accounts: CanteenAccount[] | null, settings: Record<string, unknown> = {}) {
  const renderData = accounts && { accounts, generatedAt: "2026-03-10T07:31:00Z" };
  return render(<PcaCanteenWidget widget={widgetOf("canteen.pca", renderData, settings)} />);
}

describe("canteen widget", () => {
  it("asks for a connection without content", () => {
    canteen(null);
    expect(screen.getByText(/Bitte PCA-Kantinenverbindung/)).toBeTruthy();
  });

  it("shows one account without header, its reservation and its booking without sign", () => {
    canteen([canteenAccount("a")]);
    const box = screen.getByTestId("pca-canteen-account-a");
    expect(within(box).queryByText("Mensa a")).toBeNull();
    expect(screen.getByTestId("pca-canteen-reservation-a-r").textContent).toBe(
      "GemüselasagneMi., 11.03. · abgeholt 12:453,80\u00a0€",
    );
    expect(screen.getByTestId("pca-canteen-booking-a-b").textContent).toBe("SpaghettiMo., 09.03.3,80\u00a0€");
  });

  it("heads several accounts with their counts and marks a failed fetch", () => {
    canteen([
      canteenAccount("a"),
      canteenAccount("b", {
        connectionOk: false,
        reservations: [],
        bookings: [],
        reservationCount: 0,
        bookingCount: 0,
      }),
    ]);
    expect(within(screen.getByTestId("pca-canteen-account-a")).getByText("Mensa a")).toBeTruthy();
    expect(screen.getByTestId("pca-canteen-account-a").textContent).toContain("2");
    const failed = screen.getByTestId("pca-canteen-account-b");
    expect(failed.textContent).toContain("Abruf fehlgeschlagen");
    expect(within(failed).getByTestId("pca-canteen-reservations-empty").textContent).toBe(
      "Keine zukünftigen Reservierungen",
    );
    expect(within(failed).getByTestId("pca-canteen-bookings-empty").textContent).toContain(
      "Keine Buchungen im Zeitraum",
    );
    expect(screen.getByText("Mindestens ein Konto konnte zuletzt nicht aktualisiert werden.")).toBeTruthy();
  });

  it("leaves out the list its settings switch off", () => {
    canteen([canteenAccount("a")], { showBookings: false });
    expect(screen.getByText("Reservierungen")).toBeTruthy();
    expect(screen.queryByText("Buchungen")).toBeNull();
  });
});
