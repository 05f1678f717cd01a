// The family's home: the answer of the family dashboard, built from the family's state.
import type { CalendarEvent, FamilyDashboard, StoredWidget, Task } from "@pellora/contracts";

import { familyToday } from "../seed";
import type { ApiState } from "../state";
import { profileOf } from "./members";
import { withRenderData } from "./renderData";

/** How long a profile page may stay idle before the kiosk returns home. */
const PROFILE_TIMEOUT_SECONDS = 60;
const UPCOMING_DAYS = 7;
const DAY_MS = 86_400_000;

/** The family day of an instant, as "YYYY-MM-DD". */
const dayOf = (state: ApiState, iso: string) => familyToday(state.data.family.timezone, new Date(iso));

/** A task anybody in the family may take: open, due today, and nobody's alone. */
function isOpenFamilyTask(state: ApiState, task: Task, today: string): boolean {
  if (task.status !== "OPEN" || task.assigneeId !== null) return false;
  const when = task.dueAt ?? task.startsAt;
  return when === null || dayOf(state, when) === today;
}

function familyEvents(state: ApiState, today: string) {
  const familyCalendars = new Set(state.data.calendars.filter((c) => c.isFamilyCalendar).map((c) => c.id));
  const live = state.data.events.filter((e) => e.deletedAt === null && familyCalendars.has(e.calendarId));
  const byStart = (a: CalendarEvent, b: CalendarEvent) => a.startAt.localeCompare(b.startAt);
  const eventsToday = live.filter((e) => dayOf(state, e.startAt) <= today && dayOf(state, e.endAt) >= today);
  const last = familyToday(
    state.data.family.timezone,
    new Date(Date.parse(`${today}T12:00:00Z`) + UPCOMING_DAYS * DAY_MS),
  );
  const upcoming = live.filter((e) => {
    const day = dayOf(state, e.startAt);
    return day > today && day <= last;
  });
  return { eventsToday: eventsToday.sort(byStart), upcomingFamilyEvents: upcoming.sort(byStart) };
}

/** The family dashboard as answered, its widgets as stored with their contents computed now. */
type FamilyDashboardAnswer = Omit<FamilyDashboard, "widgets"> & { widgets: StoredWidget[] };

export function familyDashboardData(
  state: ApiState,
  widgets: readonly StoredWidget[],
  now = new Date(state.now()),
): FamilyDashboardAnswer {
  const today = familyToday(state.data.family.timezone, now);
  const active = state.data.members.filter((m) => m.user.active);
  const familyTasks = state.data.tasks.filter((t) => isOpenFamilyTask(state, t, today));
  return {
    date: today,
    ...familyEvents(state, today),
    familyTasks,
    profiles: active.map(profileOf),
    starTotals: active.map(({ user, starTotal }) => ({ userId: user.id, total: starTotal, today: 0, week: 0 })),
    widgets: withRenderData(state, { type: "FAMILY" }, widgets),
    summary: {
      activeProfiles: active.length,
      openFamilyTasks: familyTasks.length,
      profileTimeoutSeconds: PROFILE_TIMEOUT_SECONDS,
    },
  };
}
