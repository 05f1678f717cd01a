// The state of the event form: the values as typed, whether a request runs, and the problem to
// show (the first failing rule or the message of a refused change). A change clears the problem.
import type { Calendar, CalendarEvent } from "@pellora/contracts";
import { type FormEvent, useState } from "react";

import { coreErrorText } from "../../api/errors";
import { eventFormProblem, type EventFormValues, initialEventFormValues } from "./eventRules";

export function useEventForm({
  event,
  calendars,
  initialDate,
  maySave,
  onSave,
}: {
  event: CalendarEvent | undefined;
  calendars: readonly Pick<Calendar, "id" | "name">[];
  initialDate: Date | undefined;
  maySave: boolean;
  onSave: (values: EventFormValues) => void | Promise<unknown>;
}) {
  const [values, setValues] = useState<EventFormValues>(() => initialEventFormValues(event, calendars, initialDate));
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  const saveEnabled = maySave && values.title !== "" && values.calendarId !== "" && !busy;
  const set = <K extends keyof EventFormValues>(key: K, value: EventFormValues[K]) => {
    setValues((v) => ({ ...v, [key]: value }));
    setProblem(null);
  };
  const toggleParticipant = (id: string, on: boolean) =>
    set(
      "participantUserIds",
      on ? [...values.participantUserIds, id] : values.participantUserIds.filter((p) => p !== id),
    );

  /** Runs a change; a rejection keeps the form as it is and shows its message. */
  const run = async (action: () => void | Promise<unknown>) => {
    setBusy(true);
    try {
      await action();
    } catch (error) {
      setProblem(coreErrorText(error, "Der Termin konnte nicht gespeichert werden."));
    } finally {
      setBusy(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!saveEnabled) return;
    const rule = eventFormProblem(values);
    if (rule) {
      setProblem(rule);
      return;
    }
    void run(() => onSave(values));
  };

  return { values, set, toggleParticipant, busy, problem, saveEnabled, run, submit };
}
