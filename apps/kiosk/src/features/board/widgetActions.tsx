// What widgets on a board may do and how they do it. The board builds one `WidgetActions`
// value and hands it down; widgets never call the core for their actions themselves.
import type { DashboardScope, RoutineInstance as RoutineInstanceRecord } from "@pellora/contracts";
import { useMutation } from "@tanstack/react-query";
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { z } from "zod";

import { coreApi } from "../../api/core";
import { coreErrorText, endsSession, PelloraApiError } from "../../api/errors";
import { useKioskSessionStore } from "../auth/kioskSession";
import { useParentAuth } from "../auth/parentAuthContext";
import { usePermissions } from "../auth/permissions";

/** The core calls the actions make; the page's client unless a test gives its own. */
export type WidgetActionsClient = Pick<
  typeof coreApi,
  | "completeTask"
  | "reopenTaskCompletion"
  | "claimTask"
  | "createTask"
  | "deleteTask"
  | "verifyTask"
  | "completeRoutineStep"
  | "reopenRoutineStep"
  | "verifyRoutine"
  | "createNoteBoardItem"
  | "updateNoteBoardItem"
  | "archiveNoteBoardItem"
  | "deleteNoteBoardItem"
>;

type RoutineInstance = z.infer<typeof RoutineInstanceRecord>;

/** How long a just-finished routine stays on show before the board refreshes. */
export const RECENTLY_COMPLETED_MS = 1800;

export interface WidgetActions {
  canVerifyTasks: boolean;
  canVerifyOwnCreatedTasks: boolean;
  canDeleteTasks: boolean;
  canCreateSelfTasks: boolean;
  canCompleteTasks: boolean;
  canManageNoteBoard: boolean;
  taskCompletePending: boolean;
  taskReopenPending: boolean;
  taskVerifyPending: boolean;
  taskClaimPending: boolean;
  createSelfTaskPending: boolean;
  deleteTaskPending: boolean;
  noteCreatePending: boolean;
  noteUpdatePending: boolean;
  pendingRoutineStepKey: string | null;
  recentlyCompletedRoutines: Readonly<Record<string, RoutineInstance>>;
  sessionToken: string | null;
  sessionUserId: string | null;
  actorUserId: string | null;
  /** Each handler resolves true when its call succeeded, false otherwise; none rejects. */
  onCompleteTask(taskId: string): Promise<boolean>;
  onReopenTaskCompletion(taskId: string): Promise<boolean>;
  onClaimTask(taskId: string): Promise<boolean>;
  onCreateSelfTask(title: string): Promise<boolean>;
  onDeleteTask(taskId: string): Promise<boolean>;
  onCompleteRoutineStep(routineId: string, stepId: string): Promise<boolean>;
  onReopenRoutineStep(routineId: string, stepId: string): Promise<boolean>;
  onCreateNote(boardId: string, text: string, color?: string): Promise<boolean>;
  onUpdateNote(noteId: string, text: string): Promise<boolean>;
  onArchiveNote(noteId: string): Promise<boolean>;
  onDeleteNote(noteId: string): Promise<boolean>;
  onRequestParentAuth(): Promise<boolean>;
  onRequireActionAuth(): Promise<boolean>;
  onVerifyParentTask(taskId: string, stars?: number): Promise<boolean>;
  onVerifyOwnCreatedTask(taskId: string): Promise<boolean>;
  onVerifyParentRoutine(routineId: string): Promise<boolean>;
}

const WidgetActionsContext = createContext<WidgetActions | null>(null);
export const WidgetActionsProvider = WidgetActionsContext.Provider;

/** The actions of the board the widget sits on, or null outside a board. */
export function useWidgetActions(): WidgetActions | null {
  return useContext(WidgetActionsContext);
}

export interface BoardActionsInput {
  scope: DashboardScope;
  /** The token the page passed to the board. */
  sessionToken: string | null | undefined;
  actorUserId: string | null | undefined;
  refreshAfterBoardChange(): Promise<void>;
  requireParentSession(): void;
  /** Told the German line of a call the core refused for another reason than the session. */
  onActionFailed?(message: string): void;
  client?: () => WidgetActionsClient;
}

/** The line for a failed widget action whose failure carries no message of the core's own. */
export const ACTION_FAILED = "Das hat nicht geklappt. Bitte erneut versuchen.";

const unauthorized = () => new PelloraApiError("UNAUTHORIZED", 401, "UNAUTHORIZED", null);
const isFinished = (routine: { status?: unknown }) => routine.status === "COMPLETED" || routine.status === "VERIFIED";
const session = () => useKioskSessionStore.getState();

/** Builds the board's `WidgetActions`. */
export function useBoardWidgetActions(input: BoardActionsInput): WidgetActions {
  const { scope, refreshAfterBoardChange, requireParentSession } = input;
  const boardToken = input.sessionToken || null;
  const actorUserId = input.actorUserId ?? null;
  const personId = scope.type === "USER" ? scope.userId : null;
  const api = input.client ?? (() => coreApi);
  const { requestAuth, requestParentAuth } = useParentAuth();

  const storeUserId = useKioskSessionStore((s) => s.sessionUserId);
  const storeScope = useKioskSessionStore((s) => s.sessionScope);
  const parentSession = boardToken !== null && storeScope === "PARENT";
  const subject = storeUserId ?? actorUserId ?? personId;
  const permissions = usePermissions(subject);

  // The latest inputs, for handlers that run after an await.
  const inputs = {
    refreshAfterBoardChange,
    requireParentSession,
    requestAuth,
    requestParentAuth,
    personId,
    onActionFailed: input.onActionFailed,
  };
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });

  const askForLogin = useCallback(
    () => latest.current.requestAuth(latest.current.personId ? { targetUserId: latest.current.personId } : undefined),
    [],
  );
  const withActionAuth = useCallback(
    async (action: () => Promise<boolean>) => (session().sessionToken || (await askForLogin()) ? action() : false),
    [askForLogin],
  );
  const withParentAuth = useCallback(
    async (action: () => Promise<boolean>) =>
      session().sessionToken || (await latest.current.requestParentAuth()) ? action() : false,
    [],
  );

  const complete = useMutation({ mutationFn: (id: string) => api().completeTask(id, session().sessionToken) });
  const reopen = useMutation({ mutationFn: (id: string) => api().reopenTaskCompletion(id, session().sessionToken) });
  const claim = useMutation({ mutationFn: (id: string) => api().claimTask(id, session().sessionToken) });
  const createSelf = useMutation({
    mutationFn: async (title: string) => {
      const { sessionToken, sessionUserId } = session();
      if (!sessionToken) throw unauthorized();
      const assignee = sessionUserId ?? actorUserId ?? latest.current.personId ?? "";
      return api().createTask(
        {
          title,
          description: null,
          assigneeId: assignee,
          assigneeIds: [assignee],
          dueAt: null,
          verificationRequired: true,
          stars: 0,
        },
        sessionToken,
      );
    },
  });
  const remove = useMutation({ mutationFn: (id: string) => api().deleteTask(id, session().sessionToken ?? "") });
  const verify = useMutation({
    mutationFn: ({ id, stars }: { id: string; stars?: number }) => api().verifyTask(id, stars, session().sessionToken),
  });
  const stepDone = useMutation({
    mutationFn: async ({ routineId, stepId }: { routineId: string; stepId: string }) => {
      const token = session().sessionToken;
      if (!token) throw unauthorized();
      return api().completeRoutineStep(routineId, stepId, token);
    },
  });
  const stepReopen = useMutation({
    mutationFn: ({ routineId, stepId }: { routineId: string; stepId: string }) =>
      api().reopenRoutineStep(routineId, stepId, session().sessionToken),
  });
  const verifyRoutine = useMutation({
    mutationFn: (id: string) => api().verifyRoutine(id, session().sessionUserId ?? "", session().sessionToken ?? ""),
  });
  const noteCreate = useMutation({
    mutationFn: ({ boardId, text, color }: { boardId: string; text: string; color?: string }) =>
      api().createNoteBoardItem(boardId, color === undefined ? { text } : { text, color }, boardToken),
  });
  const noteUpdate = useMutation({
    mutationFn: ({ id, text }: { id: string; text: string }) => api().updateNoteBoardItem(id, { text }, boardToken),
  });
  const noteArchive = useMutation({
    mutationFn: (id: string) => api().archiveNoteBoardItem(id, session().sessionToken ?? ""),
  });
  const noteDelete = useMutation({
    mutationFn: (id: string) => api().deleteNoteBoardItem(id, session().sessionToken ?? ""),
  });

  // Routines just finished, each shown until its timer refreshes the board.
  const [recentlyCompleted, setRecentlyCompleted] = useState<Record<string, RoutineInstance>>({});
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const owned = timers.current;
    return () => {
      for (const timer of owned.values()) clearTimeout(timer);
      owned.clear();
    };
  }, []);
  const showFinished = useCallback((routine: RoutineInstance & { id: string }) => {
    const id = routine.id;
    setRecentlyCompleted((map) => ({ ...map, [id]: routine }));
    const earlier = timers.current.get(id);
    if (earlier) clearTimeout(earlier);
    timers.current.set(
      id,
      setTimeout(() => {
        timers.current.delete(id);
        setRecentlyCompleted(({ [id]: _gone, ...rest }) => rest);
        void latest.current.refreshAfterBoardChange();
      }, RECENTLY_COMPLETED_MS),
    );
  }, []);

  /** Runs one call: refresh on success, the refusal's answer on a 401, the core's message otherwise. */
  const run = useCallback(
    async <R,>(
      call: () => Promise<R>,
      onRefused: "askAgain" | "parentAgain",
      after?: (result: R) => Promise<void> | void,
    ) => {
      let result: R;
      try {
        result = await call();
      } catch (error) {
        if (endsSession(error)) {
          if (onRefused === "askAgain") void askForLogin();
          else latest.current.requireParentSession();
        } else {
          // Refused for a reason (not one's own task, already taken ...): the core's words; the
          // widget keeps showing what it showed, since nothing changed.
          latest.current.onActionFailed?.(coreErrorText(error, ACTION_FAILED));
        }
        return false;
      }
      if (after) await after(result);
      else await latest.current.refreshAfterBoardChange();
      return true;
    },
    [askForLogin],
  );

  const stepKey = (v: { routineId: string; stepId: string } | undefined) => (v ? `${v.routineId}:${v.stepId}` : null);

  return {
    canVerifyTasks: parentSession || (boardToken !== null && permissions.hasPermission("task.verify")),
    canVerifyOwnCreatedTasks: permissions.hasPermission("task.verifyOwnCreated"),
    canDeleteTasks: parentSession,
    canCreateSelfTasks: permissions.hasPermission("task.createSelf"),
    canCompleteTasks: subject === null || permissions.isLoading || permissions.hasPermission("task.complete"),
    canManageNoteBoard: boardToken !== null && permissions.hasPermission("noteBoard.manage"),
    taskCompletePending: complete.isPending,
    taskReopenPending: reopen.isPending,
    taskVerifyPending: verify.isPending,
    taskClaimPending: claim.isPending,
    createSelfTaskPending: createSelf.isPending,
    deleteTaskPending: remove.isPending,
    noteCreatePending: noteCreate.isPending,
    noteUpdatePending: noteUpdate.isPending,
    pendingRoutineStepKey: stepDone.isPending
      ? stepKey(stepDone.variables)
      : stepReopen.isPending
        ? stepKey(stepReopen.variables)
        : null,
    recentlyCompletedRoutines: recentlyCompleted,
    sessionToken: boardToken,
    sessionUserId: storeUserId,
    actorUserId,
    onCompleteTask: (id) => withActionAuth(() => run(() => complete.mutateAsync(id), "askAgain")),
    onReopenTaskCompletion: (id) => withActionAuth(() => run(() => reopen.mutateAsync(id), "askAgain")),
    onClaimTask: (id) => withActionAuth(() => run(() => claim.mutateAsync(id), "askAgain")),
    onCreateSelfTask: (title) => withActionAuth(() => run(() => createSelf.mutateAsync(title), "askAgain")),
    onDeleteTask: (id) => withParentAuth(() => run(() => remove.mutateAsync(id), "parentAgain")),
    onCompleteRoutineStep: (routineId, stepId) =>
      withActionAuth(() =>
        run(
          () => stepDone.mutateAsync({ routineId, stepId }),
          "askAgain",
          async (routine) => {
            if (isFinished(routine as { status?: unknown })) showFinished(routine as RoutineInstance & { id: string });
            else await latest.current.refreshAfterBoardChange();
          },
        ),
      ),
    onReopenRoutineStep: (routineId, stepId) =>
      withActionAuth(() => run(() => stepReopen.mutateAsync({ routineId, stepId }), "askAgain")),
    onCreateNote: (boardId, text, color) => run(() => noteCreate.mutateAsync({ boardId, text, color }), "askAgain"),
    onUpdateNote: (id, text) => run(() => noteUpdate.mutateAsync({ id, text }), "askAgain"),
    onArchiveNote: (id) => withActionAuth(() => run(() => noteArchive.mutateAsync(id), "askAgain")),
    onDeleteNote: (id) => withActionAuth(() => run(() => noteDelete.mutateAsync(id), "askAgain")),
    onRequestParentAuth: () => latest.current.requestParentAuth(),
    onRequireActionAuth: () => askForLogin(),
    onVerifyParentTask: (id, stars) =>
      withParentAuth(() => run(() => verify.mutateAsync({ id, stars }), "parentAgain")),
    onVerifyOwnCreatedTask: (id) => withActionAuth(() => run(() => verify.mutateAsync({ id }), "askAgain")),
    onVerifyParentRoutine: (id) => withParentAuth(() => run(() => verifyRoutine.mutateAsync(id), "parentAgain")),
  };
}
