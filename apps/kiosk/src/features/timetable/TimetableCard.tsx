// One plan on the timetable list: person, name, status and versions, with its buttons.
import type { TimetableSummary } from "@pellora/contracts";
import { timetableStatusLabel } from "@pellora/contracts";
import { Copy, RotateCcw, SquarePen, Trash2, Upload } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";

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

export function TimetableCard({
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
