// The editing of one board: who may edit it, edit mode with its draft on the core, the catalog and
// settings lists it needs, and the calls that change the draft, publish or discard it. A session
// that ended on the way asks for a parent's sign-in (and, for the start, tries again after it).
import { type DashboardScope, dashboardScopeKey, type Widget, type WidgetCatalogItem } from "@pellora/contracts";
import { type QueryClient, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";

import { coreApi } from "../../api/core";
import { endsSession } from "../../api/errors";
import { type QueryGroup, queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "../auth";
import { useParentAuth } from "../auth";
import { usePermissions } from "../auth";
import { markLocalMutation } from "../live";
import { useSettingsLists } from "./settingsLists";

const CATALOG_KEY = queryKeys.widgetCatalog();

/** After every change a board makes: mark it as the page's own, then refetch what it touched. */
export async function refreshAfterBoardChange(queryClient: QueryClient): Promise<void> {
  markLocalMutation();
  const groups: QueryGroup[] = ["tasks", "routines", "dashboard", "dashboard-layout"];
  for (const key of groups) {
    await queryClient.invalidateQueries({ queryKey: queryKeys.group(key) });
  }
}

export interface BoardEditingInput {
  scope: DashboardScope;
  /** The session the board acts with; null for none. */
  boardToken: string | null;
  actorUserId?: string | null;
  onRequireParent?: () => void;
}

export function useBoardEditing({ scope, boardToken, actorUserId, onRequireParent }: BoardEditingInput) {
  const queryClient = useQueryClient();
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
  /** The end of a publish or a discard: the draft is gone once it starts, and back if it fails. */
  const closingDraft = {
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
    ...closingDraft,
  });
  const discard = useMutation({
    mutationFn: () => coreApi.discardDashboardDraft(scope, boardToken ?? undefined),
    ...closingDraft,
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

  return {
    canEdit,
    parentSession,
    editMode,
    selectedId,
    setSelectedId,
    catalogOpen,
    setCatalogOpen,
    draftWidgets: draft.data?.widgets,
    catalog,
    settingsLists,
    refresh,
    requireParentSession,
    startEditing,
    add,
    save,
    move,
    remove,
    publish,
    discard,
  };
}

export type BoardEditing = ReturnType<typeof useBoardEditing>;
