// Where the calendar widgets meet the shared event dialog. Until the family calendar's
// `EventDialog` and its rights rules are part of the app, the widgets open every event read-only
// in this details dialog and offer no new events; the hook in useWidgetEventDialog keeps the
// same shape, so swapping in the shared dialog touches only this file.
import type { Calendar, CalendarEvent } from "@pellora/contracts";
import { X } from "lucide-react";

import { Button, Modal } from "../../../ui";
import { agendaTimeText } from "./agendaFormat";

export type WidgetEventDialogState =
  | null
  | { mode: "create"; initialDate: Date }
  | { mode: "edit"; event: CalendarEvent; recurrenceEditScope: "THIS_INSTANCE" | "SERIES" }
  | { mode: "readonly"; event: CalendarEvent };

/** The calendars the user may create events in; none until the shared rules are in. */
export function creatableCalendarsFor(_calendars: readonly Calendar[], _userId: string | null): Calendar[] {
  return [];
}

/** Whether the user may change the event; never until the shared rules are in. */
export function canEditEventFor(_event: CalendarEvent, _calendars: readonly Calendar[], _userId: string | null) {
  return false;
}

export function WidgetEventDialog({ state, onClose }: { state: WidgetEventDialogState; onClose: () => void }) {
  if (!state || state.mode === "create") return null;
  const { event } = state;
  return (
    <Modal
      aria-labelledby="widget-event-dialog-title"
      data-testid="event-dialog"
      className="w-full max-w-lg rounded-3xl bg-white p-6 shadow-xl"
    >
      <div className="flex items-start justify-between gap-4">
        <h2 id="widget-event-dialog-title" className="text-2xl font-black text-slate-950">
          Termindetails
        </h2>
        <button
          type="button"
          aria-label="Schliessen"
          title="Schliessen"
          className="inline-flex size-11 items-center justify-center rounded-xl text-slate-600 hover:bg-slate-100"
          onClick={onClose}
        >
          <X size={22} aria-hidden />
        </button>
      </div>
      <p className="mt-4 text-sm font-semibold text-slate-500">{event.calendar.name}</p>
      <p className="text-xl font-bold text-slate-950">{event.title}</p>
      <dl className="mt-3 grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
        <dt className="font-semibold text-slate-500">Zeit</dt>
        <dd data-testid="event-detail-time">{agendaTimeText(event)}</dd>
        <dt className="font-semibold text-slate-500">Ort</dt>
        <dd data-testid="event-detail-location">{event.location || "-"}</dd>
      </dl>
      {event.description ? (
        <div className="mt-3 rounded-2xl bg-slate-50 p-3" data-testid="event-detail-description">
          <p className="font-semibold text-slate-700">Beschreibung</p>
          <p className="whitespace-pre-line text-slate-800">{event.description}</p>
        </div>
      ) : null}
      <div className="mt-5 flex justify-end">
        <Button type="button" variant="secondary" onClick={onClose}>
          Schliessen
        </Button>
      </div>
    </Modal>
  );
}
