// "/parent/calendars/:calendarId/view": one calendar's events, as a list of the coming year or in
// the calendar view, each opening the event form; "Neu" adds one.
import type { CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { DEFAULT_RECURRENCE_EDIT_SCOPE } from "@pellora/contracts";
import { Plus, SquarePen } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { queryKeys } from "../../../api/queryKeys";
import { BackLink, Button, Card, PageHead } from "../../../ui";
import { ModeButton, QueryLoadError } from "../../admin";
import { WithParentSession } from "../../parents";
import { useUsers } from "../../people";
import { CalendarView } from "../CalendarView";
import { useEventWrites } from "../useEventWrites";
import { CalendarEventList } from "./CalendarEventList";
import { CalendarEventPanel, type CalendarEventPanelState } from "./CalendarEventPanel";
import { homeScreenText, writabilityText } from "./calendarTexts";
import { useCalendarEvents } from "./useCalendarEvents";

export function CalendarDetailPage() {
  return <WithParentSession>{(token) => <CalendarDetail token={token} />}</WithParentSession>;
}

/**
 * The event form over the page: which event it shows and the scope of a change to a series.
 * Any event opens in the form, whatever the parent's own rights; the calendar's flag decides.
 */
function useEventPanel(token: string, calendarId: string) {
  const [dialog, setDialog] = useState<CalendarEventPanelState>(null);
  const [scope, setScope] = useState<RecurrenceEditScope>(DEFAULT_RECURRENCE_EDIT_SCOPE);
  const writes = useEventWrites(token, () => setDialog(null), [queryKeys.calendar(calendarId)]);
  return {
    dialog,
    scope,
    setScope,
    openNew: (initialDate: Date) => setDialog({ mode: "create", initialDate }),
    openEvent: (event: CalendarEvent) => {
      setScope(DEFAULT_RECURRENCE_EDIT_SCOPE);
      setDialog({ mode: "edit", event });
    },
    close: () => setDialog(null),
    create: writes.create,
    save: (event: CalendarEvent, values: Parameters<typeof writes.save>[1]) => writes.save(event, values, scope),
    remove: (event: CalendarEvent) => writes.remove(event, scope),
  };
}

function CalendarDetail({ token }: { token: string }) {
  const { calendarId = "" } = useParams();
  const navigate = useNavigate();
  const users = useUsers(token);
  const { calendar, events, sorted, view, setView, mode, setMode, date, setDate } = useCalendarEvents(calendarId);
  const panel = useEventPanel(token, calendarId);
  const c = calendar.data;
  const writable = Boolean(c && !c.readOnly);

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="calendar-detail-page">
      <PageHead
        back={<BackLink onClick={() => void navigate(-1)} testId="parent-back-button" />}
        title={c?.name ?? "Kalender"}
        titleTestId="calendar-detail-heading"
        action={
          <div className="flex gap-3">
            <Link
              to={`/parent/calendars/${encodeURIComponent(calendarId)}/edit`}
              className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold hover:bg-slate-200"
            >
              <SquarePen aria-hidden className="size-5" />
              Bearbeiten
            </Link>
            <Button
              data-testid="event-new-button"
              disabled={!c || c.readOnly}
              onClick={() => panel.openNew(new Date())}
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
      <QueryLoadError query={calendar} />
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
        <QueryLoadError query={events} />
        {view === "LIST" ? (
          <CalendarEventList
            events={sorted}
            isPending={events.isPending}
            isSuccess={events.isSuccess}
            onOpen={panel.openEvent}
          />
        ) : (
          <CalendarView
            events={sorted}
            mode={mode}
            date={date}
            canCreate={writable}
            canEdit={writable}
            canDelete={writable}
            onCreateEvent={panel.openNew}
            onSelectEvent={panel.openEvent}
            onDateChange={setDate}
            onModeChange={setMode}
            className="h-[70vh]"
          />
        )}
      </Card>
      {c ? (
        <CalendarEventPanel
          state={panel.dialog}
          calendar={c}
          people={users.data ?? []}
          scope={panel.scope}
          onScopeChange={panel.setScope}
          onCreate={panel.create}
          onSave={panel.save}
          onDelete={panel.remove}
          onClose={panel.close}
        />
      ) : null}
    </main>
  );
}
