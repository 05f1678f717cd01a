import type { DashboardScope, Widget } from "@pellora/contracts";
import { lazy, Suspense, useCallback, useLayoutEffect, useMemo, useState } from "react";

import { BoardActionsProvider, useBoardActionAreas } from "../boardSession";
import { isAutoHeightWidget, loadWidgetCatalogDialog } from "../widgets";
import { BoardActionError, BoardEditBar, BoardHeading } from "./BoardBars";
import { StaticBoardGrid } from "./BoardGrid";
import { computeGridLayout, positionsAfterDrop, type ShownItem } from "./gridLayout";
import { useBoardEditing } from "./useBoardEditing";
import { widgetAnchorId, WidgetAnchorNav } from "./WidgetAnchorNav";
import { WidgetFrame } from "./WidgetFrame";

// Only edit mode needs these; they load when it starts.
const EditableBoardGrid = lazy(() => import("./EditableBoardGrid").then((m) => ({ default: m.EditableBoardGrid })));
const WidgetCatalogDialog = lazy(() => loadWidgetCatalogDialog().then((m) => ({ default: m.WidgetCatalogDialog })));
const WidgetSettingsDialog = lazy(() =>
  import("./WidgetSettingsDialog").then((m) => ({ default: m.WidgetSettingsDialog })),
);

export interface DashboardBoardProps {
  scope: DashboardScope;
  widgets: readonly Widget[];
  sessionToken?: string | null;
  actorUserId?: string | null;
  onRequireParent?: () => void;
  showHomeInAnchorNav?: boolean;
}

/** The grid's width: its container's, in whole pixels, once known. */
function useGridWidth() {
  const [width, setWidth] = useState(0);
  const [element, setElement] = useState<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    if (!element) return;
    const take = (w: number) => {
      const whole = Math.floor(w);
      if (whole > 0) setWidth(whole);
    };
    take(element.getBoundingClientRect().width);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => take(entry!.contentRect.width));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return { width, ref: setElement };
}

/** The widgets of one board on a grid, and the editing of its draft by those allowed to. */
export function DashboardBoard({
  scope,
  widgets,
  sessionToken,
  actorUserId,
  onRequireParent,
  showHomeInAnchorNav = false,
}: DashboardBoardProps) {
  const boardToken = sessionToken || null;
  const editing = useBoardEditing({ scope, boardToken, actorUserId, onRequireParent });
  const { editMode, selectedId, setSelectedId, draftWidgets, move, remove, publish, discard } = editing;
  const [measuredRows, setMeasuredRows] = useState<Readonly<Record<string, number>>>({});
  const { width, ref: gridRef } = useGridWidth();

  // The last refused widget action, shown above the grid until dismissed or replaced.
  const [actionError, setActionError] = useState<string | null>(null);
  const actions = useBoardActionAreas({
    scope,
    sessionToken: boardToken,
    actorUserId,
    refreshAfterBoardChange: editing.refresh,
    requireParentSession: () => editing.requireParentSession(),
    onActionFailed: setActionError,
  });

  const shown = useMemo<readonly Widget[]>(
    () => (editMode ? (draftWidgets ?? []) : widgets),
    [editMode, draftWidgets, widgets],
  );
  const layout = useMemo(() => computeGridLayout(shown, measuredRows, isAutoHeightWidget), [shown, measuredRows]);
  const selected = selectedId ? shown.find((w) => w.id === selectedId) : undefined;

  const onMeasuredRows = useCallback((id: string, rows: number) => {
    setMeasuredRows((current) => (current[id] === rows ? current : { ...current, [id]: rows }));
  }, []);

  const onItemStop = (after: readonly ShownItem[], item: ShownItem) => {
    const changes = positionsAfterDrop(shown, after, item.i);
    if (changes.size > 0) move.mutate(changes);
  };
  const byId = new Map(shown.map((w) => [w.id, w]));
  const cell = (id: string) => {
    const widget = byId.get(id);
    if (!widget) return null;
    return (
      <div id={widgetAnchorId(widget.id)} className="h-full scroll-mt-20">
        <WidgetFrame
          widget={widget}
          editMode={editMode}
          onMeasuredRows={onMeasuredRows}
          onSelect={setSelectedId}
          onDelete={(widgetId) => remove.mutate(widgetId)}
        />
      </div>
    );
  };

  return (
    <BoardActionsProvider areas={actions}>
      <div className="flex flex-col gap-4" data-testid="dashboard-board">
        <WidgetAnchorNav widgets={shown} showHome={showHomeInAnchorNav} />
        <BoardHeading editMode={editMode} canEdit={editing.canEdit} onEdit={() => void editing.startEditing()} />
        {actionError && <BoardActionError message={actionError} onDismiss={() => setActionError(null)} />}
        <div ref={gridRef}>
          {width > 0 &&
            (shown.length > 0 || editMode) &&
            (editMode ? (
              <Suspense fallback={<StaticBoardGrid items={layout}>{cell}</StaticBoardGrid>}>
                <EditableBoardGrid items={layout} width={width} onItemStop={onItemStop}>
                  {cell}
                </EditableBoardGrid>
              </Suspense>
            ) : (
              <StaticBoardGrid items={layout}>{cell}</StaticBoardGrid>
            ))}
        </div>
        {editMode && (
          <BoardEditBar
            count={shown.length}
            discarding={discard.isPending}
            publishDisabled={publish.isPending || move.isPending}
            onAdd={() => editing.setCatalogOpen(true)}
            onDiscard={() => discard.mutate()}
            onPublish={() => publish.mutate()}
          />
        )}
        {editMode && editing.catalogOpen && (
          <Suspense fallback={null}>
            <WidgetCatalogDialog
              items={editing.catalog.data ?? []}
              scope={scope}
              canAddParentWidgets={editing.parentSession}
              loading={editing.catalog.isLoading}
              onAdd={(item) => editing.add.mutate(item)}
              onClose={() => editing.setCatalogOpen(false)}
            />
          </Suspense>
        )}
        {editMode && selected && (
          <Suspense fallback={null}>
            <WidgetSettingsDialog
              widget={selected}
              {...editing.settingsLists}
              onChange={({ title, settings }) => editing.save.mutate({ id: selected.id, title, settings })}
              onClose={() => setSelectedId(null)}
            />
          </Suspense>
        )}
      </div>
    </BoardActionsProvider>
  );
}
