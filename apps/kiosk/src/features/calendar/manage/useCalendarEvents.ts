// The loading side of one calendar's page: the calendar, and its events either as the list of
// the coming year (each series once) or for the period the calendar view shows.
import type { CalendarViewMode } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { listPeriod, viewPeriod } from "./calendarPeriods";

export type DetailView = "LIST" | "CALENDAR";

export function useCalendarEvents(calendarId: string) {
  const [view, setView] = useState<DetailView>("LIST");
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
  return { calendar, events, sorted, view, setView, mode, setMode, date, setDate };
}
