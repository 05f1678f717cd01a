// The parent area's timetables: every family member's plans, a form for a new plan or a CSV
// import, and per plan edit, copy, version import, delete and reactivate.
import type { TimetableSummary } from "@pellora/contracts";
import { timetableStatusLabel } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Copy, Plus, RotateCcw, SquarePen, Trash2, Upload } from "lucide-react";
import { type MouseEvent, type ReactNode, useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { addDaysToDateKey, toDateKey } from "../../lib/dates";
import { BackLink, Button, Card, ConfirmDialog, Field, fieldClass } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { CREATE_DRAFT_KEY, createDraft, IMPORT_SETUP_KEY, importSetup, writeDraft } from "./drafts";

/** Active plans first, then by person name. */
export function sortTimetableSummaries(list: readonly TimetableSummary[]): TimetableSummary[] {
  return [...list].sort(
    (a, b) => Number(b.timetable.active) - Number(a.timetable.active) || a.personName.localeCompare(b.personName),
  );
}

export function TimetableListPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <ListBody token={token} />;
}

function ListBody({ token }: { token: string }) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const today = toDateKey();

  const profiles = useQuery({ queryKey: queryKeys.profiles(), queryFn: () => coreApi.listProfiles() });
  const profileIds = profiles.data?.map((p) => p.id) ?? [];
  const timetables = useQuery({
    queryKey: queryKeys.adminTimetables(today, profileIds),
    queryFn: async () =>
      (await Promise.all(profileIds.map((id) => coreApi.listTimetables({ userId: id, date: today })))).flat(),
    enabled: profiles.isSuccess,
  });

  const [personId, setPersonId] = useState<string | null>(null);
  const [name, setName] = useState("Schule");
  const [validFrom, setValidFrom] = useState(today);
  const [toDelete, setToDelete] = useState<TimetableSummary | null>(null);

  const chosen = profiles.data?.find((p) => p.id === personId) ?? profiles.data?.[0] ?? null;
  const formReady = chosen !== null && name.trim() !== "" && validFrom !== "";

  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteTimetable(id, token),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.timetables() }),
  });
  const reactivate = useMutation({
    mutationFn: (id: string) => coreApi.updateTimetable(id, { active: true }, token),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.timetables() }),
  });

  const startCreate = () => {
    if (!chosen) return;
    const draft = createDraft(chosen.id, chosen.displayName, name.trim(), validFrom);
    writeDraft(CREATE_DRAFT_KEY, draft);
    void navigate("/parent/timetables/new", { state: draft });
  };
  const startImport = () => {
    if (!chosen) return;
    const setup = importSetup(chosen.id, chosen.displayName, name.trim(), validFrom);
    writeDraft(IMPORT_SETUP_KEY, setup);
    void navigate("/parent/timetables/import", { state: setup });
  };
  const importVersion = (summary: TimetableSummary) => {
    const t = summary.timetable;
    const setup = importSetup(t.personId, summary.personName, t.name, addDaysToDateKey(today, 1), t.id);
    writeDraft(IMPORT_SETUP_KEY, setup);
    void navigate("/parent/timetables/import", { state: setup });
  };

  const sorted = sortTimetableSummaries(timetables.data ?? []);
  const active = sorted.filter((s) => s.timetable.active);
  const inactive = sorted.filter((s) => !s.timetable.active);

  const card = (summary: TimetableSummary) => (
    <TimetableCard
      key={summary.timetable.id}
      summary={summary}
      onOpen={(query = "") => void navigate(`/parent/timetables/${encodeURIComponent(summary.timetable.id)}${query}`)}
      onImportVersion={() => importVersion(summary)}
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

      <Card className="flex flex-col gap-4">
        <h2 className="text-xl font-bold">Neu</h2>
        <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
          <Field label="Zugewiesene Person">
            {(ids) => (
              <select
                {...ids}
                className={fieldClass}
                data-testid="timetable-person-select"
                value={chosen?.id ?? ""}
                onChange={(e) => setPersonId(e.target.value)}
              >
                {(profiles.data ?? []).map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.displayName}
                  </option>
                ))}
              </select>
            )}
          </Field>
          <Field label="Stundenplan Anzeigename">
            {(ids) => (
              <input
                {...ids}
                className={fieldClass}
                data-testid="timetable-name-input"
                value={name}
                onChange={(e) => setName(e.target.value)}
              />
            )}
          </Field>
          <Field label="Gültig ab">
            {(ids) => (
              <input
                {...ids}
                type="date"
                className={fieldClass}
                data-testid="timetable-valid-from-input"
                value={validFrom}
                onChange={(e) => setValidFrom(e.target.value)}
              />
            )}
          </Field>
        </div>
        <div className="flex flex-wrap justify-end gap-3">
          <Button
            variant="secondary"
            type="button"
            data-testid="timetable-import-button"
            disabled={!formReady}
            onClick={startImport}
          >
            <Upload size={20} aria-hidden />
            Import
          </Button>
          <Button type="button" data-testid="timetable-create-button" disabled={!formReady} onClick={startCreate}>
            <Plus size={20} aria-hidden />
            Erstellen
          </Button>
        </div>
      </Card>

      {profiles.isError || timetables.isError ? (
        <p className="font-semibold text-red-600" role="alert">
          {(profiles.error ?? timetables.error)?.message}
        </p>
      ) : null}
      {timetables.isPending && profiles.isSuccess && profileIds.length > 0 ? (
        <p className="text-slate-500">Stundenpläne werden geladen.</p>
      ) : null}
      {timetables.isSuccess && sorted.length === 0 ? (
        <p className="text-slate-500">Noch keine Stundenpläne angelegt.</p>
      ) : null}

      {active.length > 0 ? <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">{active.map(card)}</div> : null}

      {inactive.length > 0 ? (
        <>
          <hr className="border-slate-200" />
          <h2 className="text-xl font-bold text-slate-700" data-testid="timetable-inactive-heading">
            Inaktive Stundenpläne
          </h2>
          <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">{inactive.map(card)}</div>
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

function CardButton({
  label,
  title,
  testId,
  onPress,
  disabled,
  danger,
  children,
}: {
  label: string;
  title: string;
  testId: string;
  onPress: () => void;
  disabled?: boolean;
  danger?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={title}
      data-testid={testId}
      disabled={disabled}
      className={`flex size-12 items-center justify-center rounded-xl border border-slate-200 bg-white active:bg-slate-100 disabled:opacity-50 ${
        danger ? "text-red-600" : "text-slate-700"
      }`}
      onClick={(e: MouseEvent) => {
        e.stopPropagation();
        onPress();
      }}
    >
      {children}
    </button>
  );
}

function TimetableCard({
  summary,
  onOpen,
  onImportVersion,
  onReactivate,
  reactivating,
  onDelete,
  deleting,
}: {
  summary: TimetableSummary;
  onOpen: (query?: string) => void;
  onImportVersion: () => void;
  onReactivate: () => void;
  reactivating: boolean;
  onDelete: () => void;
  deleting: boolean;
}) {
  const t = summary.timetable;
  return (
    <div
      role="link"
      tabIndex={0}
      aria-label={`${summary.personName}: ${t.name}`}
      data-testid={`timetable-card-${t.id}`}
      className="flex cursor-pointer flex-col gap-3 rounded-3xl border border-slate-200 bg-white p-5 shadow-sm active:bg-slate-50"
      onClick={() => onOpen()}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
          e.preventDefault();
          onOpen();
        }
      }}
    >
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="text-sm font-semibold uppercase tracking-wide text-slate-500">{summary.personName}</p>
          <p className="truncate text-xl font-bold text-slate-950">{t.name}</p>
        </div>
        <span
          className={`shrink-0 rounded-full px-3 py-1 text-sm font-semibold ${
            summary.status === "ACTIVE" ? "bg-emerald-100 text-emerald-800" : "bg-amber-100 text-amber-800"
          }`}
          data-testid={`timetable-status-${t.id}`}
        >
          {timetableStatusLabel(summary.status)}
        </span>
      </div>
      <div className="text-slate-600">
        <p>{summary.currentVersion ? `seit ${summary.currentVersion.validFrom}` : "keine aktuelle Version"}</p>
        {summary.nextVersion ? <p>{`geplant ab ${summary.nextVersion.validFrom}`}</p> : null}
      </div>
      <div className="flex flex-wrap gap-2">
        <CardButton
          label="Stundenplan bearbeiten"
          title="Bearbeiten"
          testId={`timetable-edit-${t.id}`}
          onPress={() => onOpen()}
        >
          <SquarePen size={20} aria-hidden />
        </CardButton>
        <CardButton
          label="Stundenplan kopieren"
          title="Kopieren"
          testId={`timetable-copy-${t.id}`}
          onPress={() => onOpen("?mode=copy")}
        >
          <Copy size={20} aria-hidden />
        </CardButton>
        <CardButton
          label="Stundenplan als neue Version importieren"
          title="CSV in diesen Plan importieren"
          testId={`timetable-import-version-${t.id}`}
          onPress={onImportVersion}
        >
          <Upload size={20} aria-hidden />
        </CardButton>
        {!t.active ? (
          <CardButton
            label="Stundenplan wieder aktivieren"
            title="Wieder aktivieren"
            testId={`timetable-reactivate-${t.id}`}
            onPress={onReactivate}
            disabled={reactivating}
          >
            <RotateCcw size={20} aria-hidden />
          </CardButton>
        ) : null}
        <CardButton
          label="Stundenplan löschen"
          title="Löschen"
          testId={`timetable-delete-${t.id}`}
          onPress={onDelete}
          disabled={deleting}
          danger
        >
          <Trash2 size={20} aria-hidden />
        </CardButton>
      </div>
    </div>
  );
}
