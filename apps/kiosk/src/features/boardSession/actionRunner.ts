// What every area of a board's actions shares: who acts, with which rights, and the one way a
// call runs (sign-in first where needed, refresh on success, the refusal's answer otherwise).
import type { DashboardScope } from "@pellora/contracts";
import { useCallback, useLayoutEffect, useRef } from "react";

import { coreApi } from "../../api/core";
import { coreErrorText, endsSession, PelloraApiError } from "../../api/errors";
import { useKioskSessionStore } from "../auth";
import { useParentAuth } from "../auth";
import { usePermissions } from "../auth";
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

/** Who is at the board: what the widgets of every area read, and the two sign-ins they may ask for. */
export interface BoardSession {
  sessionToken: string | null;
  sessionUserId: string | null;
  actorUserId: string | null;
  onRequestParentAuth(): Promise<boolean>;
  onRequireActionAuth(): Promise<boolean>;
}

/** The line for a failed widget action whose failure carries no message of the core's own. */
export const ACTION_FAILED = "Das hat nicht geklappt. Bitte erneut versuchen.";

type Guarded = (action: () => Promise<boolean>) => Promise<boolean>;

export interface ActionRunner {
  session: BoardSession;
  api: () => WidgetActionsClient;
  /** The token the page passed to the board, or null. */
  boardToken: string | null;
  parentSession: boolean;
  /** The person whose rights count: the signed-in one, else the acting one, else the board's. */
  subject: string | null;
  permissions: ReturnType<typeof usePermissions>;
  /** The signed-in person, the acting one, else the board's own person. */
  assignee(): string;
  withActionAuth: Guarded;
  withParentAuth: Guarded;
  /** Runs one call: refresh on success, the refusal's answer on a 401, the core's message otherwise. */
  run<R>(
    call: () => Promise<R>,
    onRefused: "askAgain" | "parentAgain",
    after?: (result: R) => Promise<void> | void,
  ): Promise<boolean>;
  refresh(): Promise<void>;
}

export const sessionNow = () => useKioskSessionStore.getState();
export const unauthorized = () => new PelloraApiError("UNAUTHORIZED", 401, "UNAUTHORIZED", null);

export function useActionRunner(input: BoardActionsInput): ActionRunner {
  const { scope, refreshAfterBoardChange, requireParentSession } = input;
  const boardToken = input.sessionToken || null;
  const actorUserId = input.actorUserId ?? null;
  const personId = scope.type === "USER" ? scope.userId : null;
  const api = input.client ?? (() => coreApi);
  const { requestAuth, requestParentAuth } = useParentAuth();

  const storeUserId = useKioskSessionStore((s) => s.sessionUserId);
  const storeScope = useKioskSessionStore((s) => s.sessionScope);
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
    async (action: () => Promise<boolean>) => (sessionNow().sessionToken || (await askForLogin()) ? action() : false),
    [askForLogin],
  );
  const withParentAuth = useCallback(
    async (action: () => Promise<boolean>) =>
      sessionNow().sessionToken || (await latest.current.requestParentAuth()) ? action() : false,
    [],
  );
  const refresh = useCallback(() => latest.current.refreshAfterBoardChange(), []);

  const run = useCallback(
    async <R>(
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

  return {
    session: {
      sessionToken: boardToken,
      sessionUserId: storeUserId,
      actorUserId,
      onRequestParentAuth: () => latest.current.requestParentAuth(),
      onRequireActionAuth: () => askForLogin(),
    },
    api,
    boardToken,
    parentSession: boardToken !== null && storeScope === "PARENT",
    subject,
    permissions,
    assignee: () => sessionNow().sessionUserId ?? actorUserId ?? latest.current.personId ?? "",
    withActionAuth,
    withParentAuth,
    run,
    refresh,
  };
}
