import type { RoutineInstance } from "@pellora/contracts";
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { createAppQueryClient } from "../../../src/app/queryClient";
import { useKioskSessionStore } from "../../../src/features/auth/kioskSession";
import { ParentAuthContext } from "../../../src/features/auth/parentAuthContext";
import { usePermissionStore } from "../../../src/features/auth/permissions";
import { RECENTLY_COMPLETED_MS, type WidgetActionsClient } from "../../../src/features/boardSession/widgetActions";
import {
  headerProgress,
  routineCards,
  routineStatusLine,
} from "../../../src/features/widgets/routines.today/routineRules";
import {
  RoutinesTodayView,
  type RoutineWidgetActions,
} from "../../../src/features/widgets/routines.today/RoutinesTodayWidget";
import { useBoardWidgetActions } from "../widgetActions";
import { renderDataOf, routine } from "./routineFixtures";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const actions = (over: Partial<RoutineWidgetActions> = {}): RoutineWidgetActions => ({
  recentlyCompletedRoutines: {},
  pendingRoutineStepKey: null,
  onCompleteRoutineStep: vi.fn(async () => true),
  onReopenRoutineStep: vi.fn(async () => true),
  ...over,
});

describe("routine cards and counts", () => {
  const a = routine("a", [true, false]);
  const b = routine("b", [false, false]);
  const aDone = routine("a", [true, true]);
  const gone = routine("gone", [true, true, true]);

  it.each([
    ["nothing held", [a, b], {}, ["a:false", "b:false"], 1],
    ["a held copy replaces the listed one and counts its new steps", [a, b], { a: aDone }, ["a:true", "b:false"], 2],
    [
      "a held routine no longer listed comes last and adds nothing",
      [a, b],
      { gone },
      ["a:false", "b:false", "gone:true"],
      1,
    ],
    ["a listed copy already complete adds nothing", [aDone, b], { a: aDone }, ["a:true", "b:false"], 2],
  ] as const)("%s", (_what, listed, held, cards, completed) => {
    const data = renderDataOf([...listed]);
    const heldMap = held as Record<string, RoutineInstance>;
    expect(routineCards(data.routines, heldMap).map((c) => `${c.routine.id}:${c.held}`)).toEqual(cards);
    expect(headerProgress(data, heldMap)).toEqual({ completed, total: 4 });
  });

  it.each([
    ["OPEN", true, null],
    ["IN_PROGRESS", true, null],
    ["COMPLETED", true, "Wartet auf Bestätigung"],
    ["COMPLETED", false, "Erledigt"],
    ["VERIFIED", true, "Bestätigt"],
    ["VERIFIED", false, "Bestätigt"],
  ] as const)("status %s with verification %s reads %s", (status, verificationRequired, text) => {
    expect(routineStatusLine({ status, verificationRequired })?.text ?? null).toBe(text);
  });
});

describe("RoutinesTodayView", () => {
  it("shows the loading text without content, and the empty text for no routines", () => {
    const { rerender } = render(<RoutinesTodayView renderData={null} actions={actions()} />);
    expect(screen.getByText("Routinen werden geladen.")).toBeTruthy();
    rerender(<RoutinesTodayView renderData={renderDataOf([])} actions={actions()} />);
    expect(screen.getByText("Heute stehen keine Routinen an.")).toBeTruthy();
  });

  it("ticks an open step, takes a done one back, and keeps only the pending step busy", () => {
    const given = actions({ pendingRoutineStepKey: "r1:s1" });
    const r1 = routine("r1", [false, true, false]);
    r1.steps[2]!.required = false;
    render(<RoutinesTodayView renderData={renderDataOf([r1])} actions={given} />);

    const pending = screen.getByTestId("routine-step-r1-s1") as HTMLButtonElement;
    expect(pending.disabled).toBe(true);
    expect(pending.getAttribute("aria-label")).toBe("Routine-Schritt wird übernommen");
    expect(pending.getAttribute("aria-busy")).toBe("true");
    expect(screen.getByTestId("routine-step-pending-r1-s1")).toBeTruthy();

    const cases = [
      ["s2", "Routine-Schritt zurücksetzen", given.onReopenRoutineStep, "completed"],
      ["s3", "Routine-Schritt erledigen", given.onCompleteRoutineStep, "open"],
    ] as const;
    for (const [stepId, label, handler, state] of cases) {
      const toggle = screen.getByTestId(`routine-step-r1-${stepId}`) as HTMLButtonElement;
      expect(toggle.disabled).toBe(false);
      expect(toggle.getAttribute("aria-label")).toBe(label);
      expect(toggle.className).toContain("widget-action");
      expect(screen.getByTestId(`routine-step-row-r1-${stepId}`).getAttribute("data-state")).toBe(state);
      fireEvent.click(toggle);
      expect(handler).toHaveBeenCalledWith("r1", stepId);
    }
    expect(screen.getByTestId("routine-step-optional-r1-s3").textContent).toBe("Freiwillig");
    expect(screen.queryByTestId("routine-step-optional-r1-s2")).toBeNull();
    expect(screen.getByTestId("routine-progress-r1").getAttribute("data-count")).toBe("1/3");
    expect(screen.getByTestId("routines-progress").textContent).toBe("1 / 3");
  });

  it.each([
    ["an overdue routine", routine("r", [false], { visibilityState: "overdue" }), false, "Überfällig", null],
    [
      "a just-finished overdue routine",
      routine("r", [true], { visibilityState: "overdue" }),
      true,
      "Abgeschlossen",
      "waiting-verification",
    ],
    ["a confirmed routine", routine("r", [true], { status: "VERIFIED" }), false, null, "verified"],
  ])("%s", (_what, r, held, badge, status) => {
    render(
      <RoutinesTodayView
        renderData={renderDataOf([r])}
        actions={actions({ recentlyCompletedRoutines: held ? { r } : {} })}
      />,
    );
    const card = screen.getByTestId("routine-card-r");
    expect(card.getAttribute("data-state")).toBe(r.status);
    for (const text of ["Überfällig", "Abgeschlossen"]) {
      expect(within(card).queryByText(text) !== null).toBe(text === badge);
    }
    expect(screen.queryByTestId("routine-status-r")?.getAttribute("data-state") ?? null).toBe(status);
    expect(within(card).queryByText("Erledigt")).toBeNull();
  });
});

describe("RoutinesTodayView on a board", () => {
  function Board({ client, refresh }: { client: WidgetActionsClient; refresh: () => Promise<void> }) {
    const [data] = useState(() => renderDataOf([routine("r1", [true, false]), routine("r2", [false, false])]));
    const boardActions = useBoardWidgetActions({
      scope: { type: "FAMILY" },
      sessionToken: "tok",
      actorUserId: null,
      refreshAfterBoardChange: refresh,
      requireParentSession: () => {},
      client: () => client,
    });
    return <RoutinesTodayView renderData={data} actions={boardActions} />;
  }

  function mount(answer: (routineId: string) => RoutineInstance) {
    useKioskSessionStore.getState().setSession("tok", "u-tom", "SELF");
    usePermissionStore.setState({
      userPermissions: { "u-tom": ["task.complete"] },
      fetchUserPermissions: async () => {},
    });
    const client = {
      completeRoutineStep: vi.fn(async (id: string) => answer(id)),
      reopenRoutineStep: vi.fn(async (id: string) => answer(id)),
    } as unknown as WidgetActionsClient;
    const refresh = vi.fn(async () => {});
    const auth = {
      available: true,
      requestAuth: async () => false,
      requestParentAuth: async () => false,
    } as unknown as React.ContextType<typeof ParentAuthContext>;
    render(
      <QueryClientProvider client={createAppQueryClient()}>
        <ParentAuthContext.Provider value={auth}>
          <Board client={client} refresh={refresh} />
        </ParentAuthContext.Provider>
      </QueryClientProvider>,
    );
    return { client, refresh };
  }

  it.each([
    ["the last step holds the finished routine, then refreshes", "COMPLETED", true],
    ["a confirmed answer is held too", "VERIFIED", true],
    ["a step that does not finish refreshes at once", "IN_PROGRESS", false],
  ] as const)("%s", async (_what, status, holds) => {
    vi.useFakeTimers();
    const { refresh } = mount((id) => routine(id, [true, true], { status }));
    await act(async () => {
      fireEvent.click(screen.getByTestId("routine-step-r1-s2"));
      await vi.advanceTimersByTimeAsync(0);
    });
    const card = screen.getByTestId("routine-card-r1");
    expect(within(card).queryByText("Abgeschlossen") !== null).toBe(holds);
    if (holds) {
      expect(screen.getByTestId("routines-progress").textContent).toBe("2 / 4");
      expect(refresh).not.toHaveBeenCalled();
      await act(() => vi.advanceTimersByTimeAsync(RECENTLY_COMPLETED_MS));
      expect(within(screen.getByTestId("routine-card-r1")).queryByText("Abgeschlossen")).toBeNull();
    }
    expect(refresh).toHaveBeenCalledOnce();
  });

  it("keeps the step as it was when the core refuses it", async () => {
    const { refresh } = mount(() => {
      throw new Error("kaputt");
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId("routine-step-r2-s1"));
    });
    expect(screen.getByTestId("routine-step-row-r2-s1").getAttribute("data-state")).toBe("open");
    expect((screen.getByTestId("routine-step-r2-s1") as HTMLButtonElement).disabled).toBe(false);
    expect(refresh).not.toHaveBeenCalled();
  });
});
