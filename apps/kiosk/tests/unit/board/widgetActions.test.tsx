import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PelloraApiError } from "../../../src/api/errors";
import { createAppQueryClient } from "../../../src/app/queryClient";
import { useKioskSessionStore } from "../../../src/features/auth/kioskSession";
import { ParentAuthContext } from "../../../src/features/auth/parentAuthContext";
import { usePermissionStore } from "../../../src/features/auth/permissions";
import {
  ACTION_FAILED,
  RECENTLY_COMPLETED_MS,
  type WidgetActionsClient,
} from "../../../src/features/boardSession/widgetActions";
import { useBoardWidgetActions, type WidgetActions } from "../widgetActions";

type Scope = { type: "FAMILY" } | { type: "USER"; userId: string };

const METHODS = [
  "completeTask",
  "reopenTaskCompletion",
  "claimTask",
  "createTask",
  "deleteTask",
  "verifyTask",
  "completeRoutineStep",
  "reopenRoutineStep",
  "verifyRoutine",
  "createNoteBoardItem",
  "updateNoteBoardItem",
  "archiveNoteBoardItem",
  "deleteNoteBoardItem",
] as const;

function fakeClient(answer: (method: string) => Promise<unknown> = async () => ({ id: "x", status: "OPEN" })) {
  return Object.fromEntries(METHODS.map((m) => [m, vi.fn(() => answer(m))])) as unknown as Record<
    (typeof METHODS)[number],
    ReturnType<typeof vi.fn>
  > &
    WidgetActionsClient;
}

interface Setup {
  storeToken?: string | null;
  storeScope?: "PARENT" | "SELF" | null;
  storeUser?: string | null;
  boardToken?: string | null;
  actorUserId?: string | null;
  scope?: Scope;
  loginWorks?: boolean;
  answer?: (method: string) => Promise<unknown>;
  permissions?: Record<string, string[]>;
}

function setup(options: Setup = {}) {
  const { storeToken = "tok", storeScope = "SELF", storeUser = "u-mia", loginWorks = false } = options;
  useKioskSessionStore.getState().setSession(storeToken, storeUser, storeScope);
  usePermissionStore.setState({
    userPermissions: options.permissions ?? { "u-mia": ["task.complete"], "u-anna": ["admin"] },
    fetchUserPermissions: async () => {},
  });
  const client = fakeClient(options.answer);
  const refresh = vi.fn(async () => {});
  const requireParentSession = vi.fn();
  const failed = vi.fn();
  const signIn = async () => {
    if (loginWorks) useKioskSessionStore.getState().setSession("fresh", "u-mia", "SELF");
    return loginWorks;
  };
  const requestAuth = vi.fn(signIn);
  const requestParentAuth = vi.fn(signIn);
  const box: { actions: WidgetActions | null } = { actions: null };
  function Probe() {
    box.actions = useBoardWidgetActions({
      scope: options.scope ?? { type: "FAMILY" },
      sessionToken: options.boardToken === undefined ? "board-tok" : options.boardToken,
      actorUserId: options.actorUserId ?? null,
      refreshAfterBoardChange: refresh,
      requireParentSession,
      onActionFailed: failed,
      client: () => client,
    });
    return null;
  }
  const queryClient = createAppQueryClient();
  const view = render(
    <QueryClientProvider client={queryClient}>
      <ParentAuthContext.Provider
        value={{ available: true, requestAuth, requestParentAuth, logoutParentAuth: vi.fn() }}
      >
        <Probe />
      </ParentAuthContext.Provider>
    </QueryClientProvider>,
  );
  const actions = () => box.actions!;
  return { client, refresh, requireParentSession, requestAuth, requestParentAuth, actions, view, failed };
}

beforeEach(() => {
  useKioskSessionStore.getState().setSession(null, null, null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

type Guard = "action" | "parent" | "none";
type Row = [string, (a: WidgetActions) => Promise<boolean>, Guard, (typeof METHODS)[number], unknown[]];

const ROWS: Row[] = [
  ["onCompleteTask", (a) => a.onCompleteTask("t1"), "action", "completeTask", ["t1", "tok"]],
  ["onReopenTaskCompletion", (a) => a.onReopenTaskCompletion("t1"), "action", "reopenTaskCompletion", ["t1", "tok"]],
  ["onClaimTask", (a) => a.onClaimTask("t1"), "action", "claimTask", ["t1", "tok"]],
  [
    "onCreateSelfTask",
    (a) => a.onCreateSelfTask("Zähne putzen"),
    "action",
    "createTask",
    [
      {
        title: "Zähne putzen",
        description: null,
        assigneeId: "u-mia",
        assigneeIds: ["u-mia"],
        dueAt: null,
        verificationRequired: true,
        stars: 0,
      },
      "tok",
    ],
  ],
  ["onDeleteTask", (a) => a.onDeleteTask("t1"), "parent", "deleteTask", ["t1", "tok"]],
  [
    "onCompleteRoutineStep",
    (a) => a.onCompleteRoutineStep("r1", "s1"),
    "action",
    "completeRoutineStep",
    ["r1", "s1", "tok"],
  ],
  ["onReopenRoutineStep", (a) => a.onReopenRoutineStep("r1", "s1"), "action", "reopenRoutineStep", ["r1", "s1", "tok"]],
  [
    "onCreateNote",
    (a) => a.onCreateNote("b1", "Hallo", "MINT"),
    "none",
    "createNoteBoardItem",
    ["b1", { text: "Hallo", color: "MINT" }, "board-tok"],
  ],
  [
    "onUpdateNote",
    (a) => a.onUpdateNote("n1", "Neu"),
    "none",
    "updateNoteBoardItem",
    ["n1", { text: "Neu" }, "board-tok"],
  ],
  ["onArchiveNote", (a) => a.onArchiveNote("n1"), "action", "archiveNoteBoardItem", ["n1", "tok"]],
  ["onDeleteNote", (a) => a.onDeleteNote("n1"), "action", "deleteNoteBoardItem", ["n1", "tok"]],
  ["onVerifyParentTask with stars", (a) => a.onVerifyParentTask("t1", 3), "parent", "verifyTask", ["t1", 3, "tok"]],
  [
    "onVerifyParentTask without stars",
    (a) => a.onVerifyParentTask("t1"),
    "parent",
    "verifyTask",
    ["t1", undefined, "tok"],
  ],
  ["onVerifyOwnCreatedTask", (a) => a.onVerifyOwnCreatedTask("t1"), "action", "verifyTask", ["t1", undefined, "tok"]],
  ["onVerifyParentRoutine", (a) => a.onVerifyParentRoutine("r1"), "parent", "verifyRoutine", ["r1", "u-mia", "tok"]],
];

describe("widget actions", () => {
  it.each(ROWS)(
    "%s calls the core at once with a session and refreshes the board",
    async (_name, act_, _guard, method, args) => {
      const s = setup();
      let ok = false;
      await act(async () => {
        ok = await act_(s.actions());
      });
      expect(ok).toBe(true);
      expect(s.client[method]).toHaveBeenCalledWith(...args);
      expect(s.refresh).toHaveBeenCalledOnce();
      expect(s.requestAuth).not.toHaveBeenCalled();
      expect(s.requestParentAuth).not.toHaveBeenCalled();
    },
  );

  it.each(ROWS)("%s without a session asks for the right login first", async (_name, act_, guard, method) => {
    const s = setup({ storeToken: null, storeUser: null, storeScope: null, loginWorks: false });
    await act(async () => {
      await act_(s.actions());
    });
    if (guard === "none") {
      expect(s.client[method]).toHaveBeenCalledOnce();
      return;
    }
    expect(guard === "parent" ? s.requestParentAuth : s.requestAuth).toHaveBeenCalledOnce();
    expect(s.client[method]).not.toHaveBeenCalled();
    expect(s.refresh).not.toHaveBeenCalled();
  });

  it.each(ROWS.filter((r) => r[2] !== "none"))(
    "%s runs after a successful login",
    async (_name, act_, _guard, method) => {
      const s = setup({ storeToken: null, storeUser: null, storeScope: null, loginWorks: true });
      await act(async () => {
        await act_(s.actions());
      });
      expect(s.client[method]).toHaveBeenCalledOnce();
      expect(JSON.stringify(s.client[method].mock.calls[0])).toContain('"fresh"');
    },
  );

  it.each(ROWS)("%s answers a refused call without refreshing", async (_name, act_, guard, method) => {
    const s = setup({
      answer: async () => {
        throw new PelloraApiError("Keine gültige Sitzung.", 401, "UNAUTHORIZED", null);
      },
    });
    let ok = true;
    await act(async () => {
      ok = await act_(s.actions());
    });
    expect(ok).toBe(false);
    expect(s.client[method]).toHaveBeenCalledOnce();
    expect(s.refresh).not.toHaveBeenCalled();
    if (guard === "parent") {
      expect(s.requireParentSession).toHaveBeenCalledOnce();
      expect(s.requestAuth).not.toHaveBeenCalled();
    } else {
      expect(s.requestAuth).toHaveBeenCalledOnce();
      expect(s.requireParentSession).not.toHaveBeenCalled();
    }
    // The query cache's rule has ended the session already.
    expect(useKioskSessionStore.getState().sessionToken).toBeNull();
  });

  it("does nothing visible on another failure but turning the pending flag off", async () => {
    let fail!: (e: Error) => void;
    const s = setup({ answer: () => new Promise((_r, reject) => (fail = reject)) });
    let done!: Promise<boolean>;
    act(() => {
      done = s.actions().onCompleteTask("t1");
    });
    await vi.waitFor(() => expect(s.actions().taskCompletePending).toBe(true));
    await act(async () => {
      fail(new PelloraApiError("Kaputt", 500, "INTERNAL", null));
      expect(await done).toBe(false);
    });
    await vi.waitFor(() => expect(s.actions().taskCompletePending).toBe(false));
    expect(s.refresh).not.toHaveBeenCalled();
    expect(s.requestAuth).not.toHaveBeenCalled();
    expect(useKioskSessionStore.getState().sessionToken).toBe("tok");
  });

  it.each([
    ["Mia ticks Tom's task", (a: WidgetActions) => a.onCompleteTask("t1"), "Das ist nicht deine Aufgabe.", 403],
    [
      "Ben grabs a task not offered to him",
      (a: WidgetActions) => a.onClaimTask("t1"),
      "Diese Aufgabe ist nicht für dich.",
      403,
    ],
    [
      "Mia ticks Tom's routine step",
      (a: WidgetActions) => a.onCompleteRoutineStep("r1", "s1"),
      "Das ist nicht deine Routine.",
      403,
    ],
    ["an error without the core's message", (a: WidgetActions) => a.onCompleteTask("t1"), "PELLORA_API_500", 500],
  ])("%s: the core's message is told, nothing is refreshed", async (_name, call, message, status) => {
    const s = setup({ answer: () => Promise.reject(new PelloraApiError(message, status, "X", null)) });
    let result!: boolean;
    await act(async () => {
      result = await call(s.actions());
    });
    expect(result).toBe(false);
    expect(s.failed).toHaveBeenCalledWith(message.startsWith("PELLORA_API_") ? ACTION_FAILED : message);
    expect(s.refresh).not.toHaveBeenCalled();
    expect(s.requestAuth).not.toHaveBeenCalled();
  });

  it("asks for the person's own login on a personal board", async () => {
    const s = setup({ storeToken: null, storeUser: null, storeScope: null, scope: { type: "USER", userId: "u-tom" } });
    await act(async () => {
      await s.actions().onCompleteTask("t1");
    });
    expect(s.requestAuth).toHaveBeenCalledWith({ targetUserId: "u-tom" });
  });

  it("verifies with a child's session at once; the core's refusal then asks a parent", async () => {
    const s = setup({
      storeScope: "SELF",
      answer: async () => {
        throw new PelloraApiError("Keine Berechtigung.", 401, "UNAUTHORIZED", null);
      },
    });
    await act(async () => {
      await s.actions().onVerifyParentTask("t1", 2);
    });
    expect(s.requestParentAuth).not.toHaveBeenCalled();
    expect(s.client.verifyTask).toHaveBeenCalledWith("t1", 2, "tok");
    expect(s.requireParentSession).toHaveBeenCalledOnce();
  });

  it("shows a finished routine for 1800 ms, restarting on another step, then refreshes once", async () => {
    vi.useFakeTimers();
    const s = setup({ answer: async () => ({ id: "r1", status: "COMPLETED", steps: [] }) });
    await act(async () => {
      await s.actions().onCompleteRoutineStep("r1", "s1");
    });
    expect(s.actions().recentlyCompletedRoutines.r1).toMatchObject({ status: "COMPLETED" });
    expect(s.refresh).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(RECENTLY_COMPLETED_MS - 100);
      await s.actions().onCompleteRoutineStep("r1", "s2");
      vi.advanceTimersByTime(RECENTLY_COMPLETED_MS - 100);
    });
    expect(s.refresh).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(200);
    });
    expect(s.refresh).toHaveBeenCalledOnce();
    expect(s.actions().recentlyCompletedRoutines).toEqual({});
  });

  it("refreshes at once when a step leaves its routine open, and cancels timers with the board", async () => {
    vi.useFakeTimers();
    let status = "IN_PROGRESS";
    const s = setup({ answer: async () => ({ id: "r1", status }) });
    await act(async () => {
      await s.actions().onCompleteRoutineStep("r1", "s1");
    });
    expect(s.refresh).toHaveBeenCalledOnce();
    status = "VERIFIED";
    await act(async () => {
      await s.actions().onCompleteRoutineStep("r1", "s2");
    });
    s.view.unmount();
    vi.advanceTimersByTime(RECENTLY_COMPLETED_MS * 2);
    expect(s.refresh).toHaveBeenCalledOnce();
  });

  it("names the running routine step", async () => {
    let finish!: (v: unknown) => void;
    const s = setup({ answer: () => new Promise((resolve) => (finish = resolve)) });
    act(() => {
      void s.actions().onCompleteRoutineStep("r1", "s9");
    });
    await vi.waitFor(() => expect(s.actions().pendingRoutineStepKey).toBe("r1:s9"));
    await act(async () => finish({ id: "r1", status: "OPEN" }));
    await vi.waitFor(() => expect(s.actions().pendingRoutineStepKey).toBeNull());
  });

  it.each<[string, Setup, Partial<WidgetActions>]>([
    [
      "a parent session",
      { storeScope: "PARENT", storeUser: "u-anna", permissions: { "u-anna": [] } },
      { canVerifyTasks: true, canDeleteTasks: true, canCompleteTasks: false, canManageNoteBoard: false },
    ],
    [
      "a child with rights",
      {
        permissions: {
          "u-mia": ["task.verify", "task.verifyOwnCreated", "task.createSelf", "task.complete", "noteBoard.manage"],
        },
      },
      {
        canVerifyTasks: true,
        canVerifyOwnCreatedTasks: true,
        canDeleteTasks: false,
        canCreateSelfTasks: true,
        canCompleteTasks: true,
        canManageNoteBoard: true,
      },
    ],
    [
      "a child without a board token",
      { boardToken: null, permissions: { "u-mia": ["task.verify", "noteBoard.manage"] } },
      { canVerifyTasks: false, canManageNoteBoard: false },
    ],
    [
      "nobody",
      { storeToken: null, storeUser: null, storeScope: null, permissions: {} },
      { canCompleteTasks: true, canVerifyTasks: false },
    ],
    ["a person whose permissions still load", { storeUser: "u-new", permissions: {} }, { canCompleteTasks: true }],
    [
      "an admin",
      { storeUser: "u-anna", storeScope: "SELF" },
      { canVerifyTasks: true, canCreateSelfTasks: true, canDeleteTasks: false },
    ],
  ])("capabilities of %s", (_name, options, expected) => {
    const s = setup(options);
    expect(s.actions()).toMatchObject(expected);
  });
});
