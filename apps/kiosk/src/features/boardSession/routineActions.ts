// The routines widget's actions: tick a step off or take it back; a routine just finished stays
// on show for a moment before the board refreshes.
import type { RoutineInstance as RoutineInstanceRecord } from "@pellora/contracts";
import { useMutation } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import type { z } from "zod/mini";

import { type ActionRunner, sessionNow, unauthorized } from "./actionRunner";

type RoutineInstance = z.infer<typeof RoutineInstanceRecord>;

/** How long a just-finished routine stays on show before the board refreshes. */
export const RECENTLY_COMPLETED_MS = 1800;

/** Each handler resolves true when its call succeeded, false otherwise; none rejects. */
export interface RoutineActions {
  /** "routineId:stepId" of the step whose call runs, or null. */
  pendingRoutineStepKey: string | null;
  recentlyCompletedRoutines: Readonly<Record<string, RoutineInstance>>;
  onCompleteRoutineStep(routineId: string, stepId: string): Promise<boolean>;
  onReopenRoutineStep(routineId: string, stepId: string): Promise<boolean>;
}

const isFinished = (routine: { status?: unknown }) => routine.status === "COMPLETED" || routine.status === "VERIFIED";

/** Routines just finished, each shown until its timer refreshes the board. */
function useRecentlyCompleted(refresh: () => Promise<void>) {
  const [shown, setShown] = useState<Record<string, RoutineInstance>>({});
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const owned = timers.current;
    return () => {
      for (const timer of owned.values()) clearTimeout(timer);
      owned.clear();
    };
  }, []);
  const show = useCallback(
    (routine: RoutineInstance & { id: string }) => {
      const id = routine.id;
      setShown((map) => ({ ...map, [id]: routine }));
      const earlier = timers.current.get(id);
      if (earlier) clearTimeout(earlier);
      timers.current.set(
        id,
        setTimeout(() => {
          timers.current.delete(id);
          setShown(({ [id]: _gone, ...rest }) => rest);
          void refresh();
        }, RECENTLY_COMPLETED_MS),
      );
    },
    [refresh],
  );
  return { shown, show };
}

type StepRef = { routineId: string; stepId: string };
const stepKey = (v: StepRef | undefined) => (v ? `${v.routineId}:${v.stepId}` : null);

export function useBoardRoutineActions(runner: ActionRunner): RoutineActions {
  const { api, run, withActionAuth, refresh } = runner;
  const finished = useRecentlyCompleted(refresh);
  const stepDone = useMutation({
    mutationFn: async ({ routineId, stepId }: StepRef) => {
      const token = sessionNow().sessionToken;
      if (!token) throw unauthorized();
      return api().completeRoutineStep(routineId, stepId, token);
    },
  });
  const stepReopen = useMutation({
    mutationFn: ({ routineId, stepId }: StepRef) =>
      api().reopenRoutineStep(routineId, stepId, sessionNow().sessionToken),
  });

  return {
    pendingRoutineStepKey: stepDone.isPending
      ? stepKey(stepDone.variables)
      : stepReopen.isPending
        ? stepKey(stepReopen.variables)
        : null,
    recentlyCompletedRoutines: finished.shown,
    onCompleteRoutineStep: (routineId, stepId) =>
      withActionAuth(() =>
        run(
          () => stepDone.mutateAsync({ routineId, stepId }),
          "askAgain",
          async (routine) => {
            if (isFinished(routine as { status?: unknown })) finished.show(routine as RoutineInstance & { id: string });
            else await refresh();
          },
        ),
      ),
    onReopenRoutineStep: (routineId, stepId) =>
      withActionAuth(() => run(() => stepReopen.mutateAsync({ routineId, stepId }), "askAgain")),
  };
}
