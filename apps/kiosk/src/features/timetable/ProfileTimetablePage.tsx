// A person's timetable for today, with the current school day highlighted.
import { timetableStatusLabel } from "@pellora/contracts";
import { Pencil } from "lucide-react";
import { Link, useParams } from "react-router";

import { toDateKey } from "../../lib/dates";
import { BackLink, Card } from "../../ui";
import { highlightedSchoolDay } from "./schoolDay";
import { TimetableGrid } from "./TimetableGrid";
import { usePersonTimetable } from "./usePersonTimetable";

export function ProfileTimetablePage({ now }: { now?: Date }) {
  const { personId = "" } = useParams();
  const moment = now ?? new Date();
  const today = toDateKey(moment);
  const { query, canEdit } = usePersonTimetable(personId, today);

  const effective = query.data;
  const entries = effective?.entries ?? [];
  const encoded = encodeURIComponent(personId);

  return (
    <main className="mx-auto flex max-w-7xl flex-col gap-5 p-6" data-testid="profile-timetable-page">
      <div>
        <BackLink to={`/profile/${encoded}`} quiet />
        <div className="mt-2 flex items-center justify-between gap-4">
          <h1 className="text-3xl font-black text-slate-950">Stundenplan</h1>
          {canEdit ? (
            <Link
              to={`/profile/${encoded}/timetable/edit`}
              className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold text-slate-950 hover:bg-slate-200"
            >
              <Pencil size={20} aria-hidden />
              Bearbeiten
            </Link>
          ) : null}
        </div>
        {effective?.inactiveReason ? (
          <p className="mt-2 font-bold text-amber-600" data-testid="profile-timetable-inactive">
            {timetableStatusLabel(effective.inactiveReason)}
          </p>
        ) : null}
      </div>
      <Card>
        {query.isPending && personId ? <p className="mb-3 text-slate-500">Stundenplan wird geladen.</p> : null}
        {query.isSuccess && !effective?.timetable ? (
          <p className="mb-3 text-slate-500">Für diese Person ist kein Stundenplan hinterlegt.</p>
        ) : null}
        <TimetableGrid
          entries={entries}
          muted={effective ? !effective.active : false}
          highlightedWeekday={highlightedSchoolDay(entries, moment)}
        />
      </Card>
    </main>
  );
}
