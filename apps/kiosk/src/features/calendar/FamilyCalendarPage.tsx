// "/calendar": the family's calendars in the calendar view, 45 days either side of the shown
// date, with the event dialog for whoever is signed in (read-only for everyone else).
import type { Calendar, CalendarEvent, CalendarViewMode } from "@pellora/contracts";
import { DEFAULT_RECURRENCE_EDIT_SCOPE } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { ArrowLeft } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "../auth";
import { usePermissions } from "../auth";
import { addLocalDays } from "./calendarDays";
import { CalendarView } from "./CalendarView";
import { EventDialog } from "./EventDialog";
import { canDeleteEvent, canEditEvent, creatableCalendars, type EventDialogState } from "./eventRules";
import { useEventWrites } from "./useEventWrites";

const RANGE_DAYS = 45;
const NO_EVENTS: CalendarEvent[] = [];

/** From the family's midnight `days` before `date` to the last millisecond of the day `days` after it. */
export function eventRange(date: Date, days = RANGE_DAYS): { from: string; to: string } {
  const from = addLocalDays(date, -days);
  const to = new Date(addLocalDays(date, days + 1).getTime() - 1);
  return { from: from.toISOString(), to: to.toISOString() };
}

/** The calendars whose events the page's query (`familyOnly`) brings. */
const shownOnFamilyPage = (calendar: Calendar) => calendar.active && calendar.isFamilyCalendar;

export function FamilyCalendarPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const userId = useKioskSessionStore((s) => s.sessionUserId);
  const permissions = usePermissions(userId);

  const [mode, setMode] = useState<CalendarViewMode>("WEEK");
  const [date, setDate] = useState(() => new Date());
  const [dialog, setDialog] = useState<EventDialogState>(null);

  const { from, to } = eventRange(date);
  const events = useQuery({
    queryKey: queryKeys.familyCalendarEvents(from, to),
    queryFn: () => coreApi.listCalendarEvents({ from, to, familyOnly: true }),
  });
  const calendars = useQuery({
    queryKey: queryKeys.calendars(),
    queryFn: () => coreApi.listCalendars(),
    enabled: Boolean(userId),
  });
  const dialogWrites = dialog?.mode === "create" || dialog?.mode === "edit";
  const profiles = useQuery({
    queryKey: queryKeys.profiles(),
    queryFn: () => coreApi.listProfiles(),
    enabled: dialogWrites,
  });

  // Without a signed-in person, or when the calendars failed to load, nothing is writable.
  const allCalendars = userId && calendars.data ? calendars.data : [];
  const has = permissions.hasAnyPermission;
  // New events go only into the calendars this page shows, so a saved event stays in view; a
  // personal calendar is written from its person's page.
  const creatable = creatableCalendars(allCalendars.filter(shownOnFamilyPage), userId, has);
  const mayEdit = (event: CalendarEvent) => canEditEvent(event, allCalendars, userId, has);

  const writes = useEventWrites(token, () => setDialog(null));

  const editing = dialog?.mode === "edit";
  const dialogReadOnly =
    dialog?.mode === "create" ? creatable.length === 0 : !editing || !dialog || !mayEdit(dialog.event);

  return (
    <main className="mx-auto flex h-dvh max-w-[1600px] flex-col gap-4 p-4 sm:p-6" data-testid="family-calendar-page">
      <div className="flex flex-wrap items-center gap-4">
        <Link
          to="/"
          className="inline-flex min-h-12 items-center gap-2 rounded-2xl bg-slate-100 px-4 font-semibold text-slate-950 hover:bg-slate-200"
        >
          <ArrowLeft aria-hidden className="size-5" />
          Family Home
        </Link>
        <h1 className="text-3xl font-black text-slate-950">Kalender</h1>
        {events.isError ? (
          <p role="alert" className="font-semibold text-red-700">
            Termine konnten nicht geladen werden.
          </p>
        ) : null}
      </div>
      <CalendarView
        className="min-h-0 flex-1"
        events={events.data ?? NO_EVENTS}
        mode={mode}
        date={date}
        canCreate={creatable.length > 0}
        canEdit={false}
        canDelete={false}
        onCreateEvent={(start) => setDialog({ mode: "create", initialDate: start })}
        onSelectEvent={(event) =>
          setDialog(
            mayEdit(event)
              ? { mode: "edit", event, recurrenceEditScope: DEFAULT_RECURRENCE_EDIT_SCOPE }
              : { mode: "readonly", event },
          )
        }
        onDateChange={setDate}
        onModeChange={setMode}
      />
      <EventDialog
        state={dialog}
        calendars={dialog?.mode === "create" ? creatable : allCalendars}
        userOptions={profiles.data ?? []}
        readOnly={dialogReadOnly}
        canDelete={editing && canDeleteEvent(dialog.event, allCalendars, userId, has)}
        onRecurrenceEditScopeChange={(scope) =>
          setDialog((d) => (d?.mode === "edit" ? { ...d, recurrenceEditScope: scope } : d))
        }
        onCreate={writes.create}
        onSave={writes.save}
        onDelete={writes.remove}
        onClose={() => setDialog(null)}
      />
    </main>
  );
}
