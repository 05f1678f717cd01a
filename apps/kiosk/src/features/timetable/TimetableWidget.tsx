// The board widget of a school timetable: the plan as a grid or a list of days, optionally
// only the current school day.
import { TIMETABLE_WEEKDAYS, type TimetableEntry, type TimetableWeekday, type WidgetOf } from "@pellora/contracts";
import { isEmptyRowMarker, TIMETABLE_WEEKDAY_LABELS, timetableStatusLabel } from "@pellora/contracts";
import { Pencil } from "lucide-react";
import { useNavigate } from "react-router";

import { usePermissions } from "../auth";
import { useBoardSession } from "../boardSession";
import { currentSchoolDay, weekdayOf } from "./schoolDay";
import { TimetableGrid } from "./TimetableGrid";

/** The parts of a board widget this component reads. */
export type TimetableWidgetRecord = Pick<WidgetOf<"timetable.view">, "settings" | "renderData">;

export interface TimetableWidgetProps {
  widget: TimetableWidgetRecord;
  actorUserId?: string | null;
  /** The moment the view is drawn for; now when not given. */
  now?: Date;
}

function Note({ children }: { children: string }) {
  return <p className="p-2 text-slate-500">{children}</p>;
}

export function TimetableDayList({
  entries,
  onlyDay,
}: {
  entries: readonly TimetableEntry[];
  onlyDay: TimetableWeekday | null;
}) {
  const days = onlyDay ? [onlyDay] : TIMETABLE_WEEKDAYS;
  return (
    <div className="flex flex-col gap-4" data-testid="timetable-day-list">
      {days.map((day) => {
        const shown = entries.filter((e) => e.weekday === day && !isEmptyRowMarker(e.subject));
        return (
          <section key={day} aria-label={TIMETABLE_WEEKDAY_LABELS[day]}>
            <h4 className="text-sm font-bold uppercase tracking-widest text-slate-500">
              {TIMETABLE_WEEKDAY_LABELS[day]}
            </h4>
            {shown.length === 0 ? (
              <p className="mt-1 text-slate-400">Keine Einträge.</p>
            ) : (
              <ul className="mt-1 flex flex-col gap-1.5">
                {shown.map((e) => (
                  <li key={e.id} className="rounded-xl border border-slate-200 bg-white px-3 py-2">
                    <div className="flex items-baseline justify-between gap-2">
                      <span className="font-bold text-slate-950">{e.subject}</span>
                      <span className="text-xs uppercase tracking-wide text-slate-400">{e.entryType}</span>
                    </div>
                    <span className="text-sm tabular-nums text-slate-600">
                      {`${e.startTime ?? ""} - ${e.endTime ?? ""}`}
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </section>
        );
      })}
    </div>
  );
}

export function TimetableWidget({ widget, actorUserId, now = new Date() }: TimetableWidgetProps) {
  const navigate = useNavigate();
  const boardActor = useBoardSession()?.actorUserId ?? null;
  const actor = actorUserId ?? boardActor;
  const actorPermissions = usePermissions(actor);
  const { settings, renderData: data } = widget;

  if (!data) return <Note>Stundenplan wird geladen.</Note>;
  const effective = data.effective;
  if (!effective || !effective.timetable) return <Note>Kein Stundenplan ausgewählt.</Note>;
  if (effective.entries.length === 0) return <Note>Keine Stunden eingetragen.</Note>;
  const day = settings.showCurrentDayOnly ? currentSchoolDay(effective.entries, now) : null;
  if (settings.showCurrentDayOnly && !day) return <Note>Keine Stunden eingetragen.</Note>;

  const timetable = effective.timetable;
  const shown = day ? effective.entries.filter((e) => e.entryType === "BREAK" || e.weekday === day) : effective.entries;
  const canEdit = actor !== null && actor === timetable.personId && actorPermissions.hasPermission("timetable.edit");

  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-testid="timetable-widget">
      <div className="flex items-center justify-between gap-2">
        <div className="flex min-w-0 items-center gap-2">
          <span className="truncate font-bold text-slate-900">{timetable.name}</span>
          {!effective.active ? (
            <span className="shrink-0 rounded-full bg-amber-100 px-2.5 py-0.5 text-sm font-semibold text-amber-800">
              {timetableStatusLabel(effective.inactiveReason)}
            </span>
          ) : null}
        </div>
        {canEdit ? (
          <button
            type="button"
            title="Stundenplan bearbeiten"
            className="widget-action inline-flex min-h-11 items-center gap-2 rounded-xl bg-slate-100 px-3 font-semibold text-slate-900 active:bg-slate-200"
            onClick={() => void navigate(`/profile/${encodeURIComponent(actor)}/timetable/edit`)}
          >
            <Pencil size={18} aria-hidden />
            Bearbeiten
          </button>
        ) : null}
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        {settings.orientation === "VERTICAL" ? (
          <TimetableDayList entries={shown} onlyDay={day} />
        ) : (
          <TimetableGrid
            entries={shown}
            muted={!effective.active}
            showSaturday={shown.some((e) => e.weekday === "SATURDAY")}
            highlightedWeekday={day ?? weekdayOf(now)}
            onlyWeekday={day}
          />
        )}
      </div>
    </div>
  );
}
