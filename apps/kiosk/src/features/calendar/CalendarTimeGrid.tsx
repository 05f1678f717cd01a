// Day and week body of the calendar: day heads, the all-day row and the hours 06:00 to 21:00
// in 5-minute rows, with the events as blocks in side-by-side lanes.
import type { CalendarEvent } from "@pellora/contracts";
import { type KeyboardEvent, useMemo } from "react";

import { toDateKey } from "../../lib/dates";
import { inZone } from "../../lib/zonedTime";
import { compareDayEvents, liesOnDay, type PlacedEvent } from "./calendarDays";
import { calendarColor, formatEventTime, formatLongDay, formatShortWeekday } from "./calendarFormat";
import { atLocalHour, type CalendarBodyProps } from "./calendarGrid";
import {
  buildSegments,
  type CalendarEventSegment,
  GRID_END_HOUR,
  GRID_FIRST_HOUR,
  hourRow,
  occupiedHours,
  ROWS_PER_HOUR,
  slotEvent,
} from "./calendarSegments";
import { EventChip } from "./EventChip";

const HOUR_PX = 80;
const COMPACT_HOUR_PX = 40;
const HOURS = Array.from({ length: GRID_END_HOUR - GRID_FIRST_HOUR }, (_, i) => GRID_FIRST_HOUR + i);

export interface CalendarTimeGridProps extends CalendarBodyProps {
  canCreate: boolean;
  onCreateEvent: (start: Date) => void;
}

const isActivationKey = (e: KeyboardEvent) => e.key === "Enter" || e.key === " ";
const twoDigits = (n: number) => String(n).padStart(2, "0");

export function CalendarTimeGrid(props: CalendarTimeGridProps) {
  const { placed, days, canCreate, stickyHeaders, compactEmptyRows } = props;
  const segments = useMemo(() => buildSegments(placed, days), [placed, days]);
  const allDayByDay = useMemo(
    () => days.map((day) => placed.filter((p) => p.event.allDay && liesOnDay(p, day)).sort(compareDayEvents)),
    [placed, days],
  );
  const busyHours = useMemo(() => occupiedHours(segments), [segments]);
  const placedByEvent = useMemo(() => new Map(placed.map((p) => [p.event, p])), [placed]);
  const anyAllDay = allDayByDay.some((list) => list.length > 0);
  const todayKey = toDateKey(new Date());

  const rows = [
    "minmax(4rem, auto)",
    compactEmptyRows && !anyAllDay ? "minmax(2.5rem, auto)" : "minmax(4rem, auto)",
    ...HOURS.map((h) => {
      const px = compactEmptyRows && !busyHours.has(h) ? COMPACT_HOUR_PX : HOUR_PX;
      return `repeat(${ROWS_PER_HOUR}, ${px / ROWS_PER_HOUR}px)`;
    }),
  ].join(" ");
  const columns = days.length === 1 ? "5rem minmax(0, 1fr)" : `5rem repeat(${days.length}, minmax(7rem, 1fr))`;
  const stickTop = stickyHeaders ? "sticky top-0" : "";
  const stickLeft = stickyHeaders ? "sticky left-0" : "";

  return (
    <div className="relative grid bg-white" style={{ gridTemplateColumns: columns, gridTemplateRows: rows }}>
      <div
        className={`${stickTop} ${stickLeft} z-30 border-b border-slate-200 bg-white`}
        style={{ gridColumn: 1, gridRow: 1 }}
      />
      {days.map((day, i) => {
        const today = toDateKey(day) === todayKey;
        return (
          <button
            key={`head-${i}`}
            type="button"
            aria-label={formatLongDay(day)}
            aria-current={today ? "date" : undefined}
            onClick={() => props.onDayChosen(day)}
            className={`${stickTop} z-20 flex flex-col items-center justify-center gap-0.5 border-b border-l border-slate-200 py-2 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-sky-600 ${
              today ? "bg-amber-50 text-amber-900" : "bg-white text-slate-700 active:bg-slate-50"
            }`}
            style={{ gridColumn: i + 2, gridRow: 1 }}
          >
            <span className={`text-sm font-semibold ${today ? "text-amber-700" : "text-slate-500"}`}>
              {formatShortWeekday(day)}
            </span>
            <span
              className={`flex h-9 min-w-9 items-center justify-center rounded-full px-1 text-xl font-bold ${
                today ? "bg-amber-400 text-slate-950" : ""
              }`}
            >
              {inZone(day).getDate()}
            </span>
          </button>
        );
      })}

      <div
        className={`${stickLeft} z-10 flex items-center justify-end border-b border-slate-200 bg-white pr-3 text-sm font-semibold text-slate-500`}
        style={{ gridColumn: 1, gridRow: 2 }}
      >
        Ganztag
      </div>
      {days.map((day, i) => (
        <AllDayCell
          key={`allday-${i}`}
          day={day}
          column={i + 2}
          events={allDayByDay[i] ?? []}
          canCreate={canCreate}
          onCreateEvent={props.onCreateEvent}
          onSelectEvent={props.onSelectEvent}
        />
      ))}

      {HOURS.map((hour) => (
        <div
          key={`label-${hour}`}
          className={`${stickLeft} z-10 border-t border-slate-200 bg-white pt-1 pr-3 text-right text-sm font-semibold text-slate-500 tabular-nums`}
          style={{ gridColumn: 1, gridRow: `${hourRow(hour)} / span ${ROWS_PER_HOUR}` }}
        >
          {twoDigits(hour)}:00
        </div>
      ))}
      {days.flatMap((day, i) =>
        HOURS.map((hour) => (
          <HourSlot
            key={`slot-${i}-${hour}`}
            day={day}
            hour={hour}
            column={i + 2}
            selects={slotEvent(placed, day, hour)}
            today={toDateKey(day) === todayKey}
            canCreate={canCreate}
            onCreateEvent={props.onCreateEvent}
            onSelectEvent={props.onSelectEvent}
          />
        )),
      )}

      {segments.map((segment) => (
        <EventBlock
          key={`${segment.event.id}-${segment.dayIndex}`}
          segment={segment}
          source={placedByEvent.get(segment.event)}
          onSelectEvent={props.onSelectEvent}
        />
      ))}
    </div>
  );
}

interface AllDayCellProps {
  day: Date;
  column: number;
  events: readonly PlacedEvent[];
  canCreate: boolean;
  onCreateEvent: (start: Date) => void;
  onSelectEvent: (event: CalendarEvent) => void;
}

function AllDayCell({ day, column, events, canCreate, onCreateEvent, onSelectEvent }: AllDayCellProps) {
  const key = toDateKey(day);
  const first = events[0]?.event;
  const inert = !first && !canCreate;
  const activate = () => {
    if (first) onSelectEvent(first);
    else if (canCreate) onCreateEvent(atLocalHour(day));
  };
  return (
    <div
      role="button"
      data-testid={`calendar-allday-slot-${key}`}
      aria-label={`Ganztägig, ${formatLongDay(day)}`}
      aria-disabled={inert || undefined}
      tabIndex={inert ? undefined : 0}
      onClick={inert ? undefined : activate}
      onKeyDown={(e) => {
        if (inert || !isActivationKey(e)) return;
        e.preventDefault();
        activate();
      }}
      className={`flex min-w-0 flex-col gap-1 border-b border-l border-slate-200 p-1 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-sky-600 ${
        inert ? "" : "cursor-pointer"
      }`}
      style={{ gridColumn: column, gridRow: 2 }}
    >
      {events.map((p) => (
        <EventChip
          key={p.event.id}
          placed={p}
          dayKey={key}
          testId={`calendar-widget-event-${p.event.id}`}
          onSelect={onSelectEvent}
        />
      ))}
    </div>
  );
}

interface HourSlotProps {
  day: Date;
  hour: number;
  column: number;
  selects: CalendarEvent | undefined;
  today: boolean;
  canCreate: boolean;
  onCreateEvent: (start: Date) => void;
  onSelectEvent: (event: CalendarEvent) => void;
}

function HourSlot({ day, hour, column, selects, today, canCreate, onCreateEvent, onSelectEvent }: HourSlotProps) {
  const inert = !selects && !canCreate;
  const label = `${formatLongDay(day)}, ${twoDigits(hour)}:00 Uhr${selects ? `: ${selects.title}` : ""}`;
  return (
    <button
      type="button"
      data-testid={`calendar-hour-slot-${toDateKey(day)}-${twoDigits(hour)}`}
      aria-label={label}
      disabled={inert}
      onClick={() => {
        if (selects) onSelectEvent(selects);
        else onCreateEvent(atLocalHour(day, hour));
      }}
      className={`border-t border-l border-slate-200 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-sky-600 ${
        today ? "bg-amber-50/40" : ""
      } ${inert ? "" : "cursor-pointer active:bg-sky-50"}`}
      style={{ gridColumn: column, gridRow: `${hourRow(hour)} / span ${ROWS_PER_HOUR}` }}
    />
  );
}

interface EventBlockProps {
  segment: CalendarEventSegment;
  source: PlacedEvent | undefined;
  onSelectEvent: (event: CalendarEvent) => void;
}

function EventBlock({ segment, source, onSelectEvent }: EventBlockProps) {
  const { event, laneIndex, laneCount, rowStart, rowSpan } = segment;
  const point = source?.point ?? false;
  const startText = source ? formatEventTime(source.start) : "";
  const endText = source && !point ? ` - ${formatEventTime(source.end)}` : "";
  // Up to 20 minutes the block has room for one line: the start and the title.
  const oneLine = rowSpan <= 4;
  return (
    <button
      type="button"
      data-testid={`calendar-widget-event-${event.id}`}
      title={event.title}
      onClick={(e) => {
        e.stopPropagation();
        onSelectEvent(event);
      }}
      className={`@container z-10 min-h-0 overflow-hidden rounded-lg border border-white/70 text-left text-white shadow-sm focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-slate-950 ${
        oneLine ? "flex items-center gap-1 px-1.5 leading-none" : "flex flex-col px-2 py-1 leading-tight"
      }`}
      style={{
        gridColumn: segment.dayIndex + 2,
        gridRow: `${rowStart} / span ${rowSpan}`,
        width: `calc(${100 / laneCount}% - 0.5rem)`,
        marginLeft: `calc(${(laneIndex * 100) / laneCount}% + 0.25rem)`,
        marginRight: "0.25rem",
        justifySelf: "start",
        backgroundColor: calendarColor(event.calendar.color),
      }}
    >
      <span className="flex shrink-0 items-center gap-1 text-xs font-medium whitespace-nowrap opacity-90 tabular-nums">
        {point && <span aria-hidden="true" className="h-2 w-2 shrink-0 rounded-full bg-white" />}
        {startText}
        {/* In a narrow lane only the start is shown; the end stays in the text for screen readers. */}
        <span className={oneLine ? "hidden" : "@max-[7.5rem]:sr-only"}>{endText}</span>
      </span>{" "}
      <span
        className={`min-w-0 font-semibold hyphens-auto [overflow-wrap:anywhere] ${oneLine ? "truncate text-xs" : "line-clamp-4 text-sm @max-[6rem]:text-xs"}`}
      >
        {event.title}
      </span>
    </button>
  );
}
