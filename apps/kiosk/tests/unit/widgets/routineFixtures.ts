// Routine records for the widget tests.
import type { RoutineInstance, RoutineStep } from "@pellora/contracts";

const AT = "2026-03-02T06:00:00Z";

export function step(routineId: string, n: number, fields: Partial<RoutineStep> = {}): RoutineStep {
  return {
    id: `s${n}`,
    routineInstanceId: routineId,
    stepTemplateId: null,
    titleSnapshot: `Schritt ${n}`,
    position: n,
    required: true,
    completed: false,
    completedAt: null,
    ...fields,
  };
}

export function routine(id: string, done: readonly boolean[], fields: Partial<RoutineInstance> = {}): RoutineInstance {
  return {
    id,
    routineTemplateId: null,
    familyId: "f1",
    assigneeId: "u-tom",
    titleSnapshot: `Routine ${id}`,
    scheduledFor: AT,
    status: done.every(Boolean) ? "COMPLETED" : done.some(Boolean) ? "IN_PROGRESS" : "OPEN",
    verificationRequired: true,
    visibleFromTime: null,
    visibleUntilTime: null,
    startedAt: null,
    completedAt: null,
    verifiedAt: null,
    completedBy: null,
    verifiedBy: null,
    visibilityState: "active",
    createdAt: AT,
    updatedAt: AT,
    steps: done.map((completed, i) => step(id, i + 1, { completed })),
    ...fields,
  };
}

export function renderDataOf(routines: RoutineInstance[]) {
  const steps = routines.flatMap((r) => r.steps);
  return {
    routines,
    progress: { completed: steps.filter((s) => s.completed).length, total: steps.length },
    generatedAt: AT,
  };
}
