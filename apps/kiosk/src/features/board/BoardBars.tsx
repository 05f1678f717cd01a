// The bars around a board's grid: its heading with the way into edit mode, the last refused widget
// action, and the edit bar at the bottom while editing.
import { Settings, TriangleAlert, X } from "lucide-react";

import { Button } from "../../ui";

export function BoardHeading({
  editMode,
  canEdit,
  onEdit,
}: {
  editMode: boolean;
  canEdit: boolean;
  onEdit: () => void;
}) {
  return (
    <div className="flex min-h-14 items-center justify-between gap-4">
      <h2 className="m-0 text-2xl font-black">Widgets</h2>
      {editMode ? (
        <span
          data-testid="dashboard-edit-mode-indicator"
          className="inline-flex min-h-11 items-center rounded-full bg-amber-100 px-4 text-base font-semibold text-amber-800"
        >
          Bearbeitungsmodus
        </span>
      ) : (
        canEdit && (
          <Button variant="secondary" type="button" data-testid="dashboard-edit-button" onClick={onEdit}>
            <Settings aria-hidden="true" className="size-5" />
            Dashboard bearbeiten
          </Button>
        )
      )}
    </div>
  );
}

export function BoardActionError({ message, onDismiss }: { message: string; onDismiss: () => void }) {
  return (
    <div
      role="alert"
      data-testid="board-action-error"
      className="sticky top-20 z-40 flex items-center gap-3 rounded-2xl border border-red-200 bg-red-50 px-4 py-2 text-red-800 shadow-md"
    >
      <TriangleAlert aria-hidden="true" className="size-5 shrink-0" />
      <p className="m-0 flex-1 text-base font-semibold break-words">{message}</p>
      <Button
        type="button"
        variant="ghost"
        aria-label="Hinweis schließen"
        className="min-h-11 px-3 text-red-800"
        onClick={onDismiss}
      >
        <X aria-hidden="true" className="size-5" />
      </Button>
    </div>
  );
}

export function BoardEditBar({
  count,
  discarding,
  publishDisabled,
  onAdd,
  onDiscard,
  onPublish,
}: {
  count: number;
  discarding: boolean;
  publishDisabled: boolean;
  onAdd: () => void;
  onDiscard: () => void;
  onPublish: () => void;
}) {
  return (
    <div className="sticky bottom-0 z-30 -mx-1 mt-2 flex flex-wrap items-center gap-3 rounded-3xl border border-slate-200 bg-white/95 p-4 shadow-lg backdrop-blur">
      <div className="mr-auto">
        <h2 className="m-0 text-xl font-bold">Dashboard bearbeiten</h2>
        <p className="m-0 text-base text-slate-600" data-testid="dashboard-widget-count-label">
          {count} Widgets
        </p>
      </div>
      <Button variant="secondary" type="button" data-testid="widget-add-button" onClick={onAdd}>
        Widget hinzufügen
      </Button>
      <Button
        variant="secondary"
        type="button"
        data-testid="dashboard-discard-button"
        disabled={discarding}
        onClick={onDiscard}
      >
        Verwerfen
      </Button>
      <Button type="button" data-testid="dashboard-publish-button" disabled={publishDisabled} onClick={onPublish}>
        Speichern
      </Button>
    </div>
  );
}
