// What the core renders into a board's widgets: each widget type's content (`renderData`) and
// status, computed from the family's data and the widget's settings whenever a board is read.
import type {
  CalendarRenderData,
  DashboardScope,
  Integration,
  LibraryLoan,
  LibraryLoansRenderData,
  PcaCanteenRenderData,
  StoredWidget,
  WidgetStatus,
  WidgetType,
} from "@pellora/contracts";
import { addDaysToDateKey } from "@pellora/contracts";

import { familyToday } from "../seed";
import type { ApiState } from "../state";
import { timetableRenderData, webuntisRenderData } from "./timetables";

interface Content {
  renderData: unknown;
  status?: WidgetStatus;
}
type Settings = Record<string, unknown>;
type Renderer = (state: ApiState, settings: Settings, scope: DashboardScope, now: Date) => Content;

const DAY_MS = 86_400_000;
const ids = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
const count = (value: unknown, fallback: number, min = 0): number =>
  typeof value === "number" && Number.isFinite(value) ? Math.max(min, Math.floor(value)) : fallback;

/** The calendars a widget shows: the chosen ones, else every selected one the board's person may see. */
function widgetCalendars(state: ApiState, settings: Settings, scope: DashboardScope) {
  const chosen = ids(settings.calendarIds);
  return state.data.calendars.filter(
    (c) =>
      c.active &&
      (chosen.length > 0 ? chosen.includes(c.id) : c.selected) &&
      (scope.type === "FAMILY" || c.access.some((a) => a.userId === scope.userId && a.canView)),
  );
}

function calendarContent(state: ApiState, settings: Settings, scope: DashboardScope, from: number, to: number) {
  const calendars = widgetCalendars(state, settings, scope);
  const shown = new Set(calendars.map((c) => c.id));
  const events = state.data.events
    .filter((e) => shown.has(e.calendarId) && e.deletedAt === null)
    .filter((e) => Date.parse(e.startAt) < to && Date.parse(e.endAt) > from)
    .sort((a, b) => Date.parse(a.startAt) - Date.parse(b.startAt) || a.title.localeCompare(b.title, "de"));
  return { calendars, events };
}

const agenda: Renderer = (state, settings, scope, now) => {
  const from = now.getTime() - count(settings.showOverdueMinutes, 60) * 60_000;
  const to = now.getTime() + count(settings.days, 7, 1) * DAY_MS;
  const { calendars, events } = calendarContent(state, settings, scope, from, to);
  const data: CalendarRenderData = {
    calendars,
    events: events.slice(0, count(settings.maxEvents, 5, 1)),
    generatedAt: now.toISOString(),
  };
  return { renderData: data };
};

/** The view widget gets a window around today: the weeks a family usually looks at. */
const calendarView: Renderer = (state, settings, scope, now) => {
  const { calendars, events } = calendarContent(
    state,
    settings,
    scope,
    now.getTime() - 35 * DAY_MS,
    now.getTime() + 70 * DAY_MS,
  );
  const data: CalendarRenderData = { calendars, events, generatedAt: now.toISOString() };
  return { renderData: data };
};

/** A loan's state on `today`: overdue after its day, due soon within the next three days. */
export function loanStatus(dueDate: string, today: string): LibraryLoan["status"] {
  if (dueDate < today) return "OVERDUE";
  return dueDate <= addDaysToDateKey(today, 3) ? "DUE_SOON" : "OK";
}

/**
 * The last fetched results of the chosen connections of `type` (all of them when none is chosen);
 * a deleted connection's results are not shown any more.
 */
function syncedAccounts<T extends { id: string }>(
  state: ApiState,
  synced: readonly T[],
  type: Integration["type"],
  chosen: readonly string[],
): T[] {
  const connected = new Set(state.data.integrations.filter((i) => i.type === type).map((i) => i.id));
  return synced.filter((a) => connected.has(a.id) && (chosen.length === 0 || chosen.includes(a.id)));
}

const libraryLoans: Renderer = (state, settings, _scope, now) => {
  const today = familyToday(state.data.family.timezone, now);
  const chosen = ids(settings.accountIds);
  const accounts = syncedAccounts(state, state.data.librarySync, "lmscloud", chosen);
  if (accounts.length === 0) return { renderData: null, status: "CONFIG_REQUIRED" };
  const until = addDaysToDateKey(today, count(settings.dueWithinDays, 30));
  const loans: LibraryLoan[] = accounts
    .flatMap((a) => a.loans.map((loan) => ({ ...loan, accountId: a.id, status: loanStatus(loan.dueDate, today) })))
    .filter((loan) => loan.dueDate <= until)
    .sort((a, b) => a.dueDate.localeCompare(b.dueDate) || a.title.localeCompare(b.title, "de"));
  const data: LibraryLoansRenderData = {
    accounts: accounts.map(({ loans: all, ...account }) => ({
      ...account,
      totalLoans: all.length,
      nextDueDate: all.map((l) => l.dueDate).sort()[0] ?? null,
    })),
    loans,
    generatedAt: now.toISOString(),
  };
  return { renderData: data };
};

const canteen: Renderer = (state, settings, _scope, now) => {
  const today = familyToday(state.data.family.timezone, now);
  const chosen = ids(settings.integrationIds);
  const accounts = syncedAccounts(state, state.data.canteenSync, "pca_kantine", chosen);
  if (accounts.length === 0) return { renderData: null, status: "CONFIG_REQUIRED" };
  const since = addDaysToDateKey(today, -count(settings.bookingDays, 14));
  const data: PcaCanteenRenderData = {
    accounts: accounts.map((account) => {
      const reservations = account.reservations
        .filter((r) => r.date >= today)
        .sort((a, b) => a.date.localeCompare(b.date))
        .map((r) => ({ ...r, integrationId: account.id, accountName: account.name }));
      const bookings = account.bookings
        .filter((b) => b.date >= since && b.date <= today)
        .sort((a, b) => b.date.localeCompare(a.date))
        .map((b) => ({ ...b, integrationId: account.id, accountName: account.name }));
      return {
        ...account,
        reservations,
        bookings,
        reservationCount: reservations.length,
        bookingCount: bookings.length,
      };
    }),
    generatedAt: now.toISOString(),
  };
  return { renderData: data };
};

const RENDERERS: Partial<Record<WidgetType, Renderer>> = {
  "calendar.agenda": agenda,
  "calendar.view": calendarView,
  "library.loans": libraryLoans,
  "canteen.pca": canteen,
  "timetable.view": (state, settings, scope, now) => {
    // Without a chosen plan, a personal board shows its person's own one.
    const own =
      scope.type === "USER"
        ? state.data.timetables.timetables.find((t) => t.active && t.personId === scope.userId)?.id
        : undefined;
    const timetableId = typeof settings.timetableId === "string" ? settings.timetableId : (own ?? null);
    return { renderData: timetableRenderData(state, { timetableId }, now) };
  },
  "timetable.webuntis": (state, settings, _scope, now) => ({
    renderData: webuntisRenderData(state, settings as { daysAhead?: number }, now),
  }),
};

/** The widget with its current content and status; types without a renderer keep what they hold. */
export function withWidgetContent(
  state: ApiState,
  scope: DashboardScope,
  widget: StoredWidget,
  now: Date = new Date(state.now()),
): StoredWidget {
  const render = RENDERERS[widget.widgetType];
  if (!render) return widget;
  const content = render(state, widget.settings, scope, now);
  return { ...widget, renderData: content.renderData as StoredWidget["renderData"], status: content.status ?? "READY" };
}
