// "/parent/calendars/:calendarId/view": one calendar's events, as a list of the coming year or in
// the calendar view, each opening the event form; "Neu" adds one.
import type { CalendarEvent, CalendarViewMode, RecurrenceEditScope } from "@pellora/contracts";
import { DEFAULT_RECURRENCE_EDIT_SCOPE } from "@pellora/contracts";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus, SquarePen } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { toDateKey } from "../../../lib/dates";
import { inZone, zonedDate, zonedFormat } from "../../../lib/zonedTime";
import { BackLink, Button, Card, LoadError, PageHead } from "../../../ui";
import { withParentToken } from "../../admin/AdminForm";
import { Chip, ModeButton } from "../../admin/AdminKit";
import { useUsers } from "../../people/usersQuery";
import { addLocalDays, startOfLocalDay, startOfLocalMonth, startOfLocalWeek } from "../calendarDays";
import { CalendarView } from "../CalendarView";
import { formatEventSpan } from "../eventDetailsText";
import { type EventFormValues, toCreateInput, toUpdateInput } from "../eventRules";
import { CalendarEventPanel, type CalendarEventPanelState } from "./CalendarEventPanel";
import { homeScreenText, writabilityText } from "./calendarTexts";

export const CalendarDetailPage = withParentToken(CalendarDetail);

/** The first and last instant the calendar view of `mode` around `date` shows. */
export function viewPeriod(mode: CalendarViewMode, date: Date): { from: Date; to: Date } {
  let first: Date;
  let days: number;
  if (mode === "DAY") [first, days] = [startOfLocalDay(date), 1];
  else if (mode === "WEEK") [first, days] = [startOfLocalWeek(date), 7];
  else [first, days] = [startOfLocalWeek(startOfLocalMonth(date)), 42];
  return { from: first, to: new Date(addLocalDays(first, days).getTime() - 1) };
}

/** From today 00:00 to the same date a year later, 23:59:59.999 (local). */
export function listPeriod(now: Date): { from: Date; to: Date } {
  const from = startOfLocalDay(now);
  const local = inZone(now);
  const to = new Date(zonedDate(local.getFullYear() + 1, local.getMonth(), local.getDate() + 1).getTime() - 1);
  return { from, to };
}

const zoned = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const dayKey = (ms: number) => toDateKey(ms);

/** The time text of a list row. */
export function eventTimeText(event: Pick<CalendarEvent, "startAt" | "endAt" | "allDay">): string {
  // Whole days read as in the event details.
  if (event.allDay) return formatEventSpan(event);
  const start = Date.parse(event.startAt);
  const end = Date.parse(event.endAt);
  const text = (ms: number) => zoned.format(ms).replace(",", "");
  if (dayKey(start) === dayKey(end) && end - start < 86_400_000) return text(start);
  return `${text(start)} - ${text(end)}`;
}

function CalendarDetail({ token }: { token: string }) {
  const { calendarId = "" } = useParams();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const users = useUsers(token);
  const [dialog, setDialog] = useState<CalendarEventPanelState>(null);
  const [scope, setScope] = useState<RecurrenceEditScope>(DEFAULT_RECURRENCE_EDIT_SCOPE);
  const [view, setView] = useState<"LIST" | "CALENDAR">("LIST");
  const [mode, setMode] = useState<CalendarViewMode>("WEEK");
  const [date, setDate] = useState(() => new Date());
  const [listRange] = useState(() => listPeriod(new Date()));

  const calendar = useQuery({
    queryKey: queryKeys.calendar(calendarId),
    queryFn: () => coreApi.getCalendar(calendarId),
  });
  const range = view === "LIST" ? listRange : viewPeriod(mode, date);
  const from = range.from.toISOString();
  const to = range.to.toISOString();
  const events = useQuery({
    queryKey: queryKeys.calendarEventsIn(calendarId, view, from, to),
    queryFn: () =>
      coreApi.listCalendarEvents(
        view === "LIST" ? { calendarId, from, to, dedupeRecurring: true, limit: 100 } : { calendarId, from, to },
      ),
  });
  const sorted = [...(events.data ?? [])].sort((a, b) => Date.parse(a.startAt) - Date.parse(b.startAt));
  const c = calendar.data;
  const writable = Boolean(c && !c.readOnly);
  const editRoute = `/parent/calendars/${encodeURIComponent(calendarId)}/edit`;

  // Any event opens in the form, whatever the parent's own rights; the calendar's flag decides.
  const openEvent = (event: CalendarEvent) => {
    setScope(DEFAULT_RECURRENCE_EDIT_SCOPE);
    setDialog({ mode: "edit", event });
  };
  const finish = async () => {
    setDialog(null);
    await queryClient.invalidateQueries({ queryKey: queryKeys.calendar(calendarId) });
    await queryClient.invalidateQueries({ queryKey: queryKeys.calendarEvents() });
    await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
  };
  const create = async (values: EventFormValues) => {
    await coreApi.createCalendarEvent(toCreateInput(values), token);
    await finish();
  };
  const save = async (event: CalendarEvent, values: EventFormValues) => {
    await coreApi.updateCalendarEvent(event.id, toUpdateInput(values, scope), token);
    await finish();
  };
  const remove = async (event: CalendarEvent) => {
    await coreApi.deleteCalendarEvent(event.id, scope, token);
    await finish();
  };

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="calendar-detail-page">
      <PageHead
        back={<BackLink onClick={() => void navigate(-1)} testId="parent-back-button" />}
        title={c?.name ?? "Kalender"}
        titleTestId="calendar-detail-heading"
        action={
          <div className="flex gap-3">
            <Link
              to={editRoute}
              className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold hover:bg-slate-200"
            >
              <SquarePen aria-hidden className="size-5" />
              Bearbeiten
            </Link>
            <Button
              data-testid="event-new-button"
              disabled={!c || c.readOnly}
              onClick={() => setDialog({ mode: "create", initialDate: new Date() })}
            >
              <Plus aria-hidden className="size-5" />
              Neu
            </Button>
          </div>
        }
      />
      <p className="-mt-4 text-slate-600" data-testid="calendar-detail-info">
        {c ? `${c.provider} - ${homeScreenText(c)} - ${writabilityText(c)} - ${c.syncStatus}` : "Wird geladen..."}
      </p>
      {calendar.isError ? <LoadError error={calendar.error} onRetry={() => void calendar.refetch()} /> : null}
      <Card className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <h2 className="text-xl font-bold">{view === "LIST" ? "Einträge" : "Kalenderansicht"}</h2>
          <div className="flex gap-2">
            <ModeButton chosen={view === "LIST"} onPress={() => setView("LIST")}>
              Terminliste
            </ModeButton>
            <ModeButton chosen={view === "CALENDAR"} onPress={() => setView("CALENDAR")}>
              Full Calendar View
            </ModeButton>
          </div>
        </div>
        {events.isError ? <LoadError error={events.error} onRetry={() => void events.refetch()} /> : null}
        {view === "LIST" ? (
          <div className="flex flex-col divide-y divide-slate-100">
            {events.isPending ? <p className="text-slate-500">Termine werden geladen.</p> : null}
            {events.isSuccess && sorted.length === 0 ? (
              <p className="text-slate-500">Keine zukünftigen Einträge vorhanden.</p>
            ) : null}
            {sorted.map((e) => (
              <button
                type="button"
                key={e.id}
                data-testid={`event-row-${e.id}`}
                onClick={() => openEvent(e)}
                className="flex min-h-14 cursor-pointer flex-wrap items-center gap-4 py-3 text-left hover:bg-slate-50"
              >
                <p className="w-72 shrink-0 font-semibold tabular-nums text-slate-700">{eventTimeText(e)}</p>
                <div className="min-w-0 flex-1">
                  <p className="font-bold">{e.title}</p>
                  {e.location ? <p className="text-sm text-slate-500">{e.location}</p> : null}
                </div>
                <Chip>{e.allDay ? "Ganztag" : "Termin"}</Chip>
              </button>
            ))}
          </div>
        ) : (
          <CalendarView
            events={sorted}
            mode={mode}
            date={date}
            canCreate={writable}
            canEdit={writable}
            canDelete={writable}
            onCreateEvent={(start) => setDialog({ mode: "create", initialDate: start })}
            onSelectEvent={openEvent}
            onDateChange={setDate}
            onModeChange={setMode}
            className="h-[70vh]"
          />
        )}
      </Card>
      {c ? (
        <CalendarEventPanel
          state={dialog}
          calendar={c}
          people={users.data ?? []}
          scope={scope}
          onScopeChange={setScope}
          onCreate={create}
          onSave={save}
          onDelete={remove}
          onClose={() => setDialog(null)}
        />
      ) : null}
    </main>
  );
}
