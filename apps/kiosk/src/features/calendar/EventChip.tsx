// One event as a small coloured button: the all-day row of the time grid and the month grid.
import type { CalendarEvent } from "@pellora/contracts";
import type { KeyboardEvent, MouseEvent } from "react";

import { addLocalDays, localDateFromKey, localDateKey, type PlacedEvent } from "./calendarDays";
import { calendarColor, formatEventTime } from "./calendarFormat";

interface EventChipProps {
  placed: PlacedEvent;
  /** Local date key of the cell; squares the ends of a chip that runs on from or into other days. */
  dayKey: string;
  testId?: string;
  /** Drawn paler, for days outside the shown month. */
  muted?: boolean;
  onSelect: (event: CalendarEvent) => void;
}

export function EventChip({ placed, dayKey, testId, muted = false, onSelect }: EventChipProps) {
  const { event } = placed;
  const continuesBefore = event.allDay ? placed.startKey < dayKey : false;
  const continuesAfter = event.allDay ? localDateKey(addLocalDays(localDateFromKey(dayKey), 1)) < placed.endKey : false;
  const select = (e: MouseEvent | KeyboardEvent) => {
    e.stopPropagation();
    onSelect(event);
  };
  return (
    <button
      type="button"
      data-testid={testId}
      title={event.title}
      onClick={select}
      onKeyDown={(e) => {
        // Keys on the chip must not also reach the cell it sits in.
        if (e.key === "Enter" || e.key === " ") e.stopPropagation();
      }}
      className={[
        "block h-7 w-full min-w-0 truncate px-2 text-left text-sm leading-7 font-semibold text-white",
        "shadow-sm transition active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-slate-950",
        continuesBefore ? "rounded-l-none" : "rounded-l-lg",
        continuesAfter ? "rounded-r-none" : "rounded-r-lg",
        muted ? "opacity-55" : "",
      ].join(" ")}
      style={{ backgroundColor: calendarColor(event.calendar.color) }}
    >
      {event.allDay ? event.title : `${formatEventTime(placed.start)} ${event.title}`}
    </button>
  );
}
