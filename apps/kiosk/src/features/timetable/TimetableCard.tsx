// One plan on the timetable list: person, name, status and versions, with its buttons.
import type { TimetableSummary } from "@pellora/contracts";
import { timetableStatusLabel } from "@pellora/contracts";
import { Copy, type LucideIcon, RotateCcw, SquarePen, Trash2, Upload } from "lucide-react";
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
  // The card's buttons in their order; `key` names the button's test id.
  const buttons: {
    key: string;
    label: string;
    title: string;
    Icon: LucideIcon;
    onPress: () => void;
    disabled?: boolean;
    danger?: boolean;
    shown?: boolean;
  }[] = [
    { key: "edit", label: "Stundenplan bearbeiten", title: "Bearbeiten", Icon: SquarePen, onPress: () => onOpen() },
    { key: "copy", label: "Stundenplan kopieren", title: "Kopieren", Icon: Copy, onPress: () => onOpen("?mode=copy") },
    {
      key: "import-version",
      label: "Stundenplan als neue Version importieren",
      title: "CSV in diesen Plan importieren",
      Icon: Upload,
      onPress: onImportVersion,
    },
    {
      key: "reactivate",
      label: "Stundenplan wieder aktivieren",
      title: "Wieder aktivieren",
      Icon: RotateCcw,
      onPress: onReactivate,
      disabled: reactivating,
      shown: !t.active,
    },
    {
      key: "delete",
      label: "Stundenplan löschen",
      title: "Löschen",
      Icon: Trash2,
      onPress: onDelete,
      disabled: deleting,
      danger: true,
    },
  ];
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
        {buttons.map(({ key, label, title, Icon, onPress, disabled, danger, shown = true }) =>
          shown ? (
            <CardButton
              key={key}
              label={label}
              title={title}
              testId={`timetable-${key}-${t.id}`}
              onPress={onPress}
              disabled={disabled}
              danger={danger}
            >
              <Icon size={20} aria-hidden />
            </CardButton>
          ) : null,
        )}
      </div>
    </div>
  );
}
