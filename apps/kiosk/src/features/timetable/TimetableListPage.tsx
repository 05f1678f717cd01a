// The parent area's timetables: every family member's plans, a form for a new plan or a CSV
// import, and per plan edit, copy, version import, delete and reactivate.
import type { TimetableSummary } from "@pellora/contracts";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreErrorText } from "../../api/errors";
import { BackLink, ConfirmDialog, ErrorLine } from "../../ui";
import { WithParentSession } from "../parents";
import { NewTimetableForm } from "./NewTimetableForm";
import { TimetableCard } from "./TimetableCard";
import { useTimetableList } from "./useTimetableList";

export function TimetableListPage() {
  return <WithParentSession>{(token) => <ListBody token={token} />}</WithParentSession>;
}

function ListBody({ token }: { token: string }) {
  const navigate = useNavigate();
  const list = useTimetableList(token);
  const { remove, reactivate } = list;
  const [toDelete, setToDelete] = useState<TimetableSummary | null>(null);

  const card = (summary: TimetableSummary) => (
    <TimetableCard
      key={summary.timetable.id}
      summary={summary}
      onOpen={(query = "") => void navigate(`/parent/timetables/${encodeURIComponent(summary.timetable.id)}${query}`)}
      onImportVersion={() => list.importVersion(summary)}
      onReactivate={() => reactivate.mutate(summary.timetable.id)}
      reactivating={reactivate.isPending}
      onDelete={() => setToDelete(summary)}
      deleting={remove.isPending}
    />
  );

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6" data-testid="timetable-list-page">
      <div>
        <BackLink to="/parents" quiet />
        <h1 className="mt-2 text-3xl font-black text-slate-950">Stundenpläne</h1>
      </div>

      <NewTimetableForm profiles={list.profiles} />

      <ErrorLine
        message={list.error ? coreErrorText(list.error, "Stundenpläne konnten nicht geladen werden.") : null}
      />
      {list.loading ? <p className="text-slate-500">Stundenpläne werden geladen.</p> : null}
      {list.empty ? <p className="text-slate-500">Noch keine Stundenpläne angelegt.</p> : null}

      {list.active.length > 0 ? (
        <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">{list.active.map(card)}</div>
      ) : null}

      {list.inactive.length > 0 ? (
        <>
          <hr className="border-slate-200" />
          <h2 className="text-xl font-bold text-slate-700" data-testid="timetable-inactive-heading">
            Inaktive Stundenpläne
          </h2>
          <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">{list.inactive.map(card)}</div>
        </>
      ) : null}

      <ConfirmDialog
        isOpen={toDelete !== null}
        title="Stundenplan löschen?"
        message={`„${toDelete?.timetable.name ?? ""}“ wird inklusive aller Versionen aus dem Alltag entfernt. Der Plan bleibt erhalten und kann wieder aktiviert werden.`}
        confirmLabel="Löschen"
        variant="danger"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => {
          const id = toDelete?.timetable.id;
          setToDelete(null);
          if (id) remove.mutate(id);
        }}
      />
    </main>
  );
}
