import { type DashboardScope, dashboardScopeKey, type Widget, type WidgetCatalogItem } from "@pellora/contracts";
import { type QueryClient, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Settings, TriangleAlert, X } from "lucide-react";
import { lazy, Suspense, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";

import { coreApi } from "../../api/core";
import { endsSession } from "../../api/errors";
import { type QueryGroup, queryKeys } from "../../api/queryKeys";
import { Button } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { useParentAuth } from "../auth/parentAuthContext";
import { usePermissions } from "../auth/permissions";
import { markLocalMutation } from "../live/liveRefresh";
import { isAutoHeightWidget } from "../widgets/registry";
import { StaticBoardGrid } from "./BoardGrid";
import { computeGridLayout, positionsAfterDrop, type ShownItem } from "./gridLayout";
import { useSettingsLists } from "./settingsLists";
import { BoardActionsProvider, useBoardActionAreas } from "./widgetActions";
import { widgetAnchorId, WidgetAnchorNav } from "./WidgetAnchorNav";
import { WidgetFrame } from "./WidgetFrame";

// Only edit mode needs these; they load when it starts.
const EditableBoardGrid = lazy(() => import("./EditableBoardGrid").then((m) => ({ default: m.EditableBoardGrid })));
const WidgetCatalogDialog = lazy(() =>
  import("../widgets/WidgetCatalogDialog").then((m) => ({ default: m.WidgetCatalogDialog })),
);
const WidgetSettingsDialog = lazy(() =>
  import("./WidgetSettingsDialog").then((m) => ({ default: m.WidgetSettingsDialog })),
);

const CATALOG_KEY = queryKeys.widgetCatalog();

/** After every change a board makes: mark it as the page's own, then refetch what it touched. */
export async function refreshAfterBoardChange(queryClient: QueryClient): Promise<void> {
  markLocalMutation();
  const groups: QueryGroup[] = ["tasks", "routines", "dashboard", "dashboard-layout"];
  for (const key of groups) {
    await queryClient.invalidateQueries({ queryKey: queryKeys.group(key) });
  }
}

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
  const queryClient = useQueryClient();
  const boardToken = sessionToken || null;
  const scopeKey = dashboardScopeKey(scope);
  const personId = scope.type === "USER" ? scope.userId : null;
  const parentAuth = useParentAuth();

  const storeUserId = useKioskSessionStore((s) => s.sessionUserId);
  const storeScope = useKioskSessionStore((s) => s.sessionScope);
  const parentSession = boardToken !== null && storeScope === "PARENT";
  const subject = storeUserId ?? actorUserId ?? personId;
  const permissions = usePermissions(subject);
  const canEdit =
    scope.type === "FAMILY"
      ? parentSession || permissions.hasPermission("dashboard.editFamily")
      : parentSession || (actorUserId === scope.userId && permissions.hasPermission("dashboard.editOwn"));

  const [editMode, setEditMode] = useState(false);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [catalogOpen, setCatalogOpen] = useState(false);
  const [measuredRows, setMeasuredRows] = useState<Readonly<Record<string, number>>>({});
  const { width, ref: gridRef } = useGridWidth();

  // Whether the core holds a draft this board may read: false from the moment a publish or discard
  // starts, so that a refresh still under way after a settings save does not ask for a gone draft.
  const draftOpen = useRef(false);
  const leaveEditMode = useCallback(() => {
    draftOpen.current = false;
    setEditMode(false);
    setSelectedId(null);
    setCatalogOpen(false);
  }, []);

  // Losing the right to edit (a logout, say) ends edit mode at once; the draft stays on the core.
  if (editMode && !canEdit) {
    setEditMode(false);
    setSelectedId(null);
    setCatalogOpen(false);
  }

  const refresh = useCallback(() => refreshAfterBoardChange(queryClient), [queryClient]);

  const latest = useRef({ parentAuth, onRequireParent });
  useLayoutEffect(() => {
    latest.current = { parentAuth, onRequireParent };
  });

  const requireParentSession = useCallback(
    (repeat?: () => void) => {
      leaveEditMode();
      useKioskSessionStore.getState().setParentSession(null, null);
      const { parentAuth: auth, onRequireParent: fallback } = latest.current;
      void auth.requestParentAuth().then((ok) => {
        if (ok) repeat?.();
        else if (!auth.available) fallback?.();
      });
    },
    [leaveEditMode],
  );

  // Keys made outside drawing: the React compiler keeps this board's callbacks only so.
  const draftKey = useMemo(() => queryKeys.dashboardDraft(scopeKey), [scopeKey]);
  const draft = useQuery({
    queryKey: draftKey,
    queryFn: () =>
      draftOpen.current ? coreApi.getDashboardLayout(scope, "DRAFT", boardToken ?? undefined) : Promise.resolve(null),
    enabled: editMode,
  });
  const settingsLists = useSettingsLists(scope, editMode);
  const catalog = useQuery({
    queryKey: CATALOG_KEY,
    queryFn: () => coreApi.getWidgetCatalog(),
    enabled: editMode,
  });

  const onEditFailure = (error: unknown) => {
    if (endsSession(error)) requireParentSession();
  };
  const start = useMutation({
    mutationFn: () => coreApi.startDashboardEdit(scope, useKioskSessionStore.getState().sessionToken ?? undefined),
  });
  const add = useMutation({
    mutationFn: (item: WidgetCatalogItem) =>
      coreApi.addWidget(scope, { widgetType: item.widgetType }, boardToken ?? undefined),
    onSuccess: async () => {
      setCatalogOpen(false);
      await refresh();
    },
    onError: onEditFailure,
  });
  const save = useMutation({
    mutationFn: ({ id, title, settings }: { id: string; title: string; settings: unknown }) =>
      coreApi.updateWidget(id, { title, settings }, boardToken),
    onSuccess: async () => {
      setSelectedId(null);
      await refresh();
    },
    onError: onEditFailure,
  });
  const move = useMutation({
    // One after the other, so that the core's order never passes through a state nobody chose.
    mutationFn: async (moves: ReadonlyMap<string, Widget["position"]>) => {
      for (const [id, position] of moves) await coreApi.moveWidget(id, position, boardToken);
    },
    onSuccess: refresh,
    onError: onEditFailure,
  });
  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteWidget(id, boardToken),
    onSuccess: async (_layout, id) => {
      setSelectedId((current) => (current === id ? null : current));
      await refresh();
    },
    onError: onEditFailure,
  });
  const publish = useMutation({
    mutationFn: () => coreApi.publishDashboardLayout(scope, boardToken ?? undefined),
    onMutate: () => {
      draftOpen.current = false;
    },
    onSuccess: async () => {
      leaveEditMode();
      await refresh();
    },
    onError: (error: unknown) => {
      // The draft is still there: edit mode goes on unless the session ended.
      draftOpen.current = true;
      onEditFailure(error);
    },
  });
  const discard = useMutation({
    mutationFn: () => coreApi.discardDashboardDraft(scope, boardToken ?? undefined),
    onMutate: () => {
      draftOpen.current = false;
    },
    onSuccess: async () => {
      leaveEditMode();
      await refresh();
    },
    onError: (error: unknown) => {
      // The draft is still there: edit mode goes on unless the session ended.
      draftOpen.current = true;
      onEditFailure(error);
    },
  });

  // Started again after a parent signs in, when the core refused the first start.
  const startAgain = useRef<() => void>(() => {});
  const startEditing = useCallback(async () => {
    const begin = async () => {
      try {
        await start.mutateAsync();
      } catch (error) {
        if (endsSession(error)) requireParentSession(() => startAgain.current());
        return;
      }
      draftOpen.current = true;
      setEditMode(true);
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboardDraft(scopeKey) });
    };
    if (useKioskSessionStore.getState().sessionToken) return begin();
    const { parentAuth: auth } = latest.current;
    const ok =
      scope.type === "FAMILY"
        ? await auth.requestParentAuth()
        : await auth.requestAuth(personId ? { targetUserId: personId } : undefined);
    if (ok) await begin();
  }, [scope.type, scopeKey, personId, start, requireParentSession, queryClient]);
  useLayoutEffect(() => {
    startAgain.current = () => void startEditing();
  });

  // The last refused widget action, shown above the grid until dismissed or replaced.
  const [actionError, setActionError] = useState<string | null>(null);
  const actions = useBoardActionAreas({
    scope,
    sessionToken: boardToken,
    actorUserId,
    refreshAfterBoardChange: refresh,
    requireParentSession: () => requireParentSession(),
    onActionFailed: setActionError,
  });

  const draftWidgets = draft.data?.widgets;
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
              <Button
                variant="secondary"
                type="button"
                data-testid="dashboard-edit-button"
                onClick={() => void startEditing()}
              >
                <Settings aria-hidden="true" className="size-5" />
                Dashboard bearbeiten
              </Button>
            )
          )}
        </div>
        {actionError && (
          <div
            role="alert"
            data-testid="board-action-error"
            className="sticky top-20 z-40 flex items-center gap-3 rounded-2xl border border-red-200 bg-red-50 px-4 py-2 text-red-800 shadow-md"
          >
            <TriangleAlert aria-hidden="true" className="size-5 shrink-0" />
            <p className="m-0 flex-1 text-base font-semibold break-words">{actionError}</p>
            <Button
              type="button"
              variant="ghost"
              aria-label="Hinweis schließen"
              className="min-h-11 px-3 text-red-800"
              onClick={() => setActionError(null)}
            >
              <X aria-hidden="true" className="size-5" />
            </Button>
          </div>
        )}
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
          <div className="sticky bottom-0 z-30 -mx-1 mt-2 flex flex-wrap items-center gap-3 rounded-3xl border border-slate-200 bg-white/95 p-4 shadow-lg backdrop-blur">
            <div className="mr-auto">
              <h2 className="m-0 text-xl font-bold">Dashboard bearbeiten</h2>
              <p className="m-0 text-base text-slate-600" data-testid="dashboard-widget-count-label">
                {shown.length} Widgets
              </p>
            </div>
            <Button
              variant="secondary"
              type="button"
              data-testid="widget-add-button"
              onClick={() => setCatalogOpen(true)}
            >
              Widget hinzufügen
            </Button>
            <Button
              variant="secondary"
              type="button"
              data-testid="dashboard-discard-button"
              disabled={discard.isPending}
              onClick={() => discard.mutate()}
            >
              Verwerfen
            </Button>
            <Button
              type="button"
              data-testid="dashboard-publish-button"
              disabled={publish.isPending || move.isPending}
              onClick={() => publish.mutate()}
            >
              Speichern
            </Button>
          </div>
        )}
        {editMode && catalogOpen && (
          <Suspense fallback={null}>
            <WidgetCatalogDialog
              items={catalog.data ?? []}
              scope={scope}
              canAddParentWidgets={parentSession}
              loading={catalog.isLoading}
              onAdd={(item) => add.mutate(item)}
              onClose={() => setCatalogOpen(false)}
            />
          </Suspense>
        )}
        {editMode && selected && (
          <Suspense fallback={null}>
            <WidgetSettingsDialog
              widget={selected}
              {...settingsLists}
              onChange={({ title, settings }) => save.mutate({ id: selected.id, title, settings })}
              onClose={() => setSelectedId(null)}
            />
          </Suspense>
        )}
      </div>
    </BoardActionsProvider>
  );
}
