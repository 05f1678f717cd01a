// The board widget of a WebUntis class timetable: the coming days as a week table, a time grid
// or a list of days, with cancelled and changed lessons marked and a detail dialog per lesson.
import type { WebuntisDay, WebuntisLesson, WidgetOf } from "@pellora/contracts";
import { TIMETABLE_WEEKDAY_LABELS, TIMETABLE_WEEKDAY_SHORT_LABELS } from "@pellora/contracts";
import { type CSSProperties, useState } from "react";

import { lazyPart } from "../../../lib/lazyPart";
import { DialogSlot } from "../../../ui";
import { fetchTime, lessonLabel, lessonMarking, minutesToTime, shortDate, timeRange } from "./format";
import { assignLanes, slotSpan, timeSlots, type WeekColumn, weekColumns } from "./week";

/** The parts of a board widget this component reads. */
// A lesson's details load when one is first opened.
const LessonDetail = lazyPart(() => import("./LessonDetail").then((m) => ({ default: m.LessonDetail })));

export type WebuntisWidgetRecord = Pick<WidgetOf<"timetable.webuntis">, "status" | "settings" | "renderData">;

function Note({ children }: { children: string }) {
  return <p className="p-2 text-slate-500">{children}</p>;
}

function LessonCard({
  lesson,
  highlightChanges,
  onSelect,
  fill = false,
}: {
  lesson: WebuntisLesson;
  highlightChanges: boolean;
  onSelect: (lesson: WebuntisLesson) => void;
  fill?: boolean;
}) {
  const marking = lessonMarking(lesson, highlightChanges);
  const label = lessonLabel(lesson);
  const base = `flex w-full flex-col items-start gap-0.5 rounded-xl border px-3 py-2 text-left ${fill ? "h-full" : ""}`;
  if (marking.tone === "cancelled") {
    return (
      <button
        type="button"
        data-testid={`webuntis-lesson-${lesson.id}`}
        data-change="CANCELLED"
        className={`${base} border-red-300 bg-red-50 text-red-800`}
        onClick={() => onSelect(lesson)}
      >
        <span className="font-bold leading-tight line-through">{label}</span>
        <span className="text-sm tabular-nums">
          {timeRange(lesson)}
          {marking.info ? ` · ${marking.info}` : ""}
        </span>
      </button>
    );
  }
  const changed = marking.tone === "changed";
  return (
    <button
      type="button"
      data-testid={`webuntis-lesson-${lesson.id}`}
      data-change={marking.dataChange}
      className={`${base} ${changed ? "border-amber-300 bg-amber-50" : "border-slate-200 bg-white"}`}
      onClick={() => onSelect(lesson)}
    >
      <span className="flex w-full items-start justify-between gap-2">
        <span className="font-bold leading-tight text-slate-950">{label}</span>
        {marking.badge ? (
          <span className="shrink-0 rounded-md bg-amber-200 px-1.5 py-0.5 text-xs font-bold uppercase text-amber-900">
            {marking.badge}
          </span>
        ) : null}
      </span>
      <span className="text-sm text-slate-600">
        <span className={`tabular-nums ${marking.shifted ? "font-semibold text-amber-700" : ""}`}>
          {timeRange(lesson)}
          {marking.shifted ? " (verschoben)" : ""}
        </span>
        {lesson.room ? ` · ${lesson.room}` : ""}
        {lesson.teacher ? ` · ${lesson.teacher}` : ""}
      </span>
      {marking.info ? <span className="text-sm text-amber-700">{marking.info}</span> : null}
    </button>
  );
}

type CardProps = { highlightChanges: boolean; onSelect: (lesson: WebuntisLesson) => void };

const dayHeading = (c: WeekColumn) => (
  <>
    <span className="font-bold text-slate-800">{TIMETABLE_WEEKDAY_SHORT_LABELS[c.weekday]}</span>{" "}
    <span className="text-slate-400">{shortDate(c.date)}</span>
  </>
);

function WeekTable({ columns, ...card }: { columns: WeekColumn[] } & CardProps) {
  const rows = Math.max(...columns.map((c) => c.lessons.length));
  const style: CSSProperties = { gridTemplateColumns: `repeat(${columns.length}, minmax(130px, 1fr))`, minWidth: 840 };
  return (
    <div className="grid gap-1.5" style={style} data-testid="webuntis-timetable-week" role="table">
      {columns.map((c) => (
        <div key={c.weekday} role="columnheader" className="rounded-lg bg-slate-100 px-2 py-1.5 text-center">
          {dayHeading(c)}
        </div>
      ))}
      {Array.from({ length: rows }, (_, r) =>
        columns.map((c) => {
          const lesson = c.lessons[r];
          return (
            <div key={`${c.weekday}-${r}`} role="cell">
              {lesson ? <LessonCard lesson={lesson} {...card} /> : null}
            </div>
          );
        }),
      )}
    </div>
  );
}

function TimeGrid({ columns, ...card }: { columns: WeekColumn[] } & CardProps) {
  const slots = timeSlots(columns.flatMap((c) => c.lessons));
  const laned = columns.map((c) => ({ column: c, ...assignLanes(c.lessons) }));
  const templates = ["72px"];
  let nextColumn = 2;
  const firstColumn = new Map<string, number>();
  for (const { column, lanes } of laned) {
    firstColumn.set(column.weekday, nextColumn);
    nextColumn += lanes;
    const min = lanes > 1 ? 70 : 120;
    for (let i = 0; i < lanes; i++) templates.push(`minmax(${min}px, 1fr)`);
  }
  const lastColumn = nextColumn;
  const style: CSSProperties = {
    gridTemplateColumns: templates.join(" "),
    gridTemplateRows: `auto repeat(${slots.length}, minmax(64px, auto))`,
    minWidth: 900,
  };
  return (
    <div className="grid gap-1.5" style={style} data-testid="webuntis-timetable-time-grid">
      <div
        data-testid="webuntis-time-header"
        className="px-1 py-1.5 text-sm font-bold text-slate-500"
        style={{ gridRow: 1, gridColumn: 1 }}
      >
        Zeit
      </div>
      {laned.map(({ column, lanes }) => (
        <div
          key={column.weekday}
          className="rounded-lg bg-slate-100 px-2 py-1.5 text-center"
          style={{ gridRow: 1, gridColumn: `${firstColumn.get(column.weekday)} / span ${lanes}` }}
        >
          {dayHeading(column)}
        </div>
      ))}
      {slots.map((slot, index) => (
        <div
          key={`time-${slot.kind}-${slot.start}`}
          data-testid={slot.kind === "lesson" ? `webuntis-time-${slot.start}` : undefined}
          className="pt-2 pr-1 text-right text-sm tabular-nums text-slate-500"
          style={{ gridRow: index + 2, gridColumn: 1 }}
        >
          {minutesToTime(slot.start)}
        </div>
      ))}
      {slots.map((slot, index) =>
        slot.kind === "break" ? (
          <div
            key={`break-${index}`}
            data-testid={`webuntis-break-${index}`}
            className="flex items-center justify-center gap-2 rounded-xl bg-slate-50 text-slate-500"
            style={{ gridRow: index + 2, gridColumn: `2 / ${lastColumn}` }}
          >
            <span className="italic">Pause</span>
            <span className="tabular-nums">{`${minutesToTime(slot.start)} - ${minutesToTime(slot.end)}`}</span>
          </div>
        ) : null,
      )}
      {laned.flatMap(({ column, laneOf }) =>
        column.lessons.map((lesson) => {
          const { first, count } = slotSpan(slots, lesson);
          return (
            <div
              key={`${column.weekday}-${lesson.id}`}
              data-testid={`webuntis-time-cell-${lesson.id}`}
              style={{
                gridRow: `${first + 2} / span ${count}`,
                gridColumn: firstColumn.get(column.weekday)! + laneOf.get(lesson.id)!,
              }}
            >
              <LessonCard lesson={lesson} fill {...card} />
            </div>
          );
        }),
      )}
    </div>
  );
}

function DayList({ days, ...card }: { days: readonly WebuntisDay[] } & CardProps) {
  return (
    <div className="flex flex-col gap-4" data-testid="webuntis-timetable-vertical">
      {days.map((day) => (
        <section key={day.date}>
          <h4 className="text-sm font-bold uppercase tracking-widest text-slate-500">
            {day.weekday ? `${TIMETABLE_WEEKDAY_LABELS[day.weekday]} ` : ""}
            {shortDate(day.date)}
          </h4>
          {day.lessons.length === 0 ? (
            <p className="mt-1 text-slate-400">Keine Einträge.</p>
          ) : (
            <div className="mt-1 flex flex-col gap-1.5">
              {day.lessons.map((lesson) => (
                <LessonCard key={lesson.id} lesson={lesson} {...card} />
              ))}
            </div>
          )}
        </section>
      ))}
    </div>
  );
}

export function WebuntisTimetableWidget({ widget }: { widget: WebuntisWidgetRecord }) {
  const [selected, setSelected] = useState<WebuntisLesson | null>(null);
  const { settings, renderData: data } = widget;

  if (widget.status === "CONFIG_REQUIRED") {
    return (
      <Note>
        Bitte WebUntis-Verbindung unter Elternmodus → Externe Verbindungen anlegen und dort im Widget-Dropdown
        aktivieren.
      </Note>
    );
  }
  if (!data) return <Note>Stundenplan wird geladen.</Note>;
  if (data.days.length === 0) {
    if (widget.status === "UNAVAILABLE") return <Note>Stundenplan derzeit nicht verfügbar.</Note>;
    return <Note>{settings.view === "DAY" ? "Keine Stunden." : "Keine Stunden im Zeitraum."}</Note>;
  }

  const card: CardProps = { highlightChanges: settings.highlightChanges, onSelect: setSelected };
  let body;
  if (settings.orientation === "VERTICAL" || settings.view === "DAY") {
    body = <DayList days={data.days} {...card} />;
  } else {
    const columns = weekColumns(data.days);
    if (columns.length === 0) body = <Note>Keine Stunden im Zeitraum.</Note>;
    else if (settings.separateTimes) body = <TimeGrid columns={columns} {...card} />;
    else body = <WeekTable columns={columns} {...card} />;
  }

  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-testid="webuntis-timetable-widget">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="flex items-center gap-2">
          <span className="font-bold text-slate-900">{data.schoolLabel ?? "WebUntis"}</span>
          {data.className ? (
            <span className="rounded-full bg-slate-100 px-2.5 py-0.5 text-sm font-semibold text-slate-600">
              {data.className}
            </span>
          ) : null}
        </div>
        <div className="flex items-center gap-2 text-sm" data-testid="webuntis-timetable-updated">
          {widget.status === "STALE" ? (
            <span className="rounded-full bg-amber-100 px-2.5 py-0.5 font-semibold text-amber-800">Daten veraltet</span>
          ) : null}
          {!data.connectionOk ? (
            <span className="rounded-full bg-red-100 px-2.5 py-0.5 font-semibold text-red-700">
              WebUntis nicht erreichbar
            </span>
          ) : null}
          <span className="text-slate-500">{`Stand: ${fetchTime(data.lastFetchedAt)}`}</span>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-auto">{body}</div>
      {selected ? (
        <DialogSlot open>
          <LessonDetail lesson={selected} onClose={() => setSelected(null)} />
        </DialogSlot>
      ) : null}
    </div>
  );
}
