// The list of one calendar's coming events: time, title, place and kind, each row opening the event.
import type { CalendarEvent } from "@pellora/contracts";

import { Chip } from "../../admin";
import { eventTimeText } from "./calendarPeriods";

export function CalendarEventList({
  events,
  isPending,
  isSuccess,
  onOpen,
}: {
  events: readonly CalendarEvent[];
  isPending: boolean;
  isSuccess: boolean;
  onOpen: (event: CalendarEvent) => void;
}) {
  return (
    <div className="flex flex-col divide-y divide-slate-100">
      {isPending ? <p className="text-slate-500">Termine werden geladen.</p> : null}
      {isSuccess && events.length === 0 ? (
        <p className="text-slate-500">Keine zukünftigen Einträge vorhanden.</p>
      ) : null}
      {events.map((e) => (
        <button
          type="button"
          key={e.id}
          data-testid={`event-row-${e.id}`}
          onClick={() => onOpen(e)}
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
  );
}
