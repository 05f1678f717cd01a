// The read-only view of one event: its calendar, title, time, place, series and description.
import type { CalendarEvent } from "@pellora/contracts";
import type { ReactNode } from "react";

import { Button } from "../../ui";
import { formatEventSpan, formatRecurrence } from "./eventDetailsText";

function Detail({ label, testId, children }: { label: string; testId: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-0.5">
      <dt className="text-sm font-semibold uppercase tracking-wide text-slate-500">{label}</dt>
      <dd className="text-lg text-slate-950" data-testid={testId}>
        {children}
      </dd>
    </div>
  );
}

export function EventDetails({ event, onClose }: { event: CalendarEvent; onClose: () => void }) {
  return (
    <div className="flex flex-col gap-4">
      <div>
        <p className="text-sm font-semibold text-slate-500">{event.calendar.name}</p>
        <p className="text-2xl font-bold break-words text-slate-950">{event.title}</p>
      </div>
      <dl className="flex flex-col gap-3">
        <Detail label="Zeit" testId="event-detail-time">
          {formatEventSpan(event)}
        </Detail>
        <Detail label="Ort" testId="event-detail-location">
          {event.location || "-"}
        </Detail>
        <Detail label="Wiederholung" testId="event-detail-recurrence">
          {formatRecurrence(event)}
        </Detail>
      </dl>
      {event.description ? (
        <div className="rounded-2xl bg-slate-50 p-4" data-testid="event-detail-description">
          <p className="mb-1 text-sm font-semibold uppercase tracking-wide text-slate-500">Beschreibung</p>
          <p className="whitespace-pre-line break-words text-slate-900">{event.description}</p>
        </div>
      ) : null}
      <div className="flex justify-end border-t border-slate-200 pt-4">
        <Button type="button" variant="secondary" onClick={onClose}>
          Schliessen
        </Button>
      </div>
    </div>
  );
}
