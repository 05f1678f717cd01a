// Today's routines of a board as cards of steps to tick off one by one; a routine just finished
// stays on screen as "Abgeschlossen" until the board refreshes.
import type { RoutineInstance, RoutineStep, RoutinesTodayRenderData } from "@pellora/contracts";
import { Circle, CircleCheck, LoaderCircle } from "lucide-react";

import { mergeClasses } from "../../../ui";
import { type RoutineActions, useRoutineActions } from "../../boardSession";
import type { WidgetComponentProps } from "../types";
import { ProgressBar } from "../widgetParts";
import { doneSteps, headerProgress, routineCards, routineStatusLine } from "./routineRules";

export type RoutineWidgetActions = RoutineActions;

const NO_BOARD: RoutineWidgetActions = {
  recentlyCompletedRoutines: {},
  pendingRoutineStepKey: null,
  onCompleteRoutineStep: () => Promise.resolve(false),
  onReopenRoutineStep: () => Promise.resolve(false),
};

export function RoutinesTodayWidget({ widget }: WidgetComponentProps<"routines.today">) {
  return <RoutinesTodayView renderData={widget.renderData} actions={useRoutineActions() ?? NO_BOARD} />;
}

export function RoutinesTodayView({
  renderData: data,
  actions,
}: {
  renderData: RoutinesTodayRenderData | null;
  actions: RoutineWidgetActions;
}) {
  if (!data) return <p className="p-2 text-base text-slate-500">Routinen werden geladen.</p>;
  const held = actions.recentlyCompletedRoutines;
  const cards = routineCards(data.routines, held);
  const { completed, total } = headerProgress(data, held);

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-3">
        <span className="text-sm font-bold tracking-wide text-slate-500 uppercase">Heute</span>
        <ProgressBar completed={completed} total={total} />
        <span data-testid="routines-progress" className="text-base font-semibold text-slate-700 tabular-nums">
          {completed} / {total}
        </span>
      </div>
      {cards.length === 0 ? (
        <p className="rounded-2xl bg-slate-50 p-4 text-center text-base font-semibold text-slate-600">
          Heute stehen keine Routinen an.
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          {cards.map(({ routine, held: isHeld }) => (
            <RoutineCardView key={routine.id} routine={routine} held={isHeld} actions={actions} />
          ))}
        </div>
      )}
    </div>
  );
}

function RoutineCardView({
  routine,
  held,
  actions,
}: {
  routine: RoutineInstance;
  held: boolean;
  actions: RoutineWidgetActions;
}) {
  const overdue = !held && routine.visibilityState === "overdue";
  const done = doneSteps(routine);
  const count = routine.steps.length;
  const status = routineStatusLine(routine);
  return (
    <section
      data-testid={`routine-card-${routine.id}`}
      data-state={routine.status}
      aria-label={routine.titleSnapshot}
      className={mergeClasses(
        "rounded-2xl border p-3 transition-colors",
        held
          ? "border-emerald-300 bg-emerald-50 ring-2 ring-emerald-400"
          : overdue
            ? "border-amber-300 bg-amber-50"
            : "border-slate-200 bg-white",
      )}
    >
      <div className="flex items-center justify-between gap-3">
        <h3 className="m-0 min-w-0 text-lg font-bold break-words text-slate-900">{routine.titleSnapshot}</h3>
        <div className="flex shrink-0 items-center gap-2">
          {held && (
            <span className="rounded-full bg-emerald-600 px-2.5 py-0.5 text-sm font-bold text-white">
              Abgeschlossen
            </span>
          )}
          {overdue && (
            <span className="rounded-full bg-amber-500 px-2.5 py-0.5 text-sm font-bold text-white">Überfällig</span>
          )}
          <span
            data-testid={`routine-progress-${routine.id}`}
            data-count={`${done}/${count}`}
            className="text-base font-semibold text-slate-600 tabular-nums"
          >
            {done} / {count}
          </span>
        </div>
      </div>
      <ul className="mt-2 flex flex-col gap-1">
        {routine.steps.map((step) => (
          <StepRow key={step.id} routineId={routine.id} step={step} actions={actions} />
        ))}
      </ul>
      {status && (
        <p
          data-testid={status.state === "done" ? undefined : `routine-status-${routine.id}`}
          data-state={status.state === "done" ? undefined : status.state}
          className={mergeClasses(
            "m-0 mt-2 text-sm font-bold",
            status.state === "waiting-verification" ? "text-sky-700" : "text-emerald-700",
          )}
        >
          {status.text}
        </p>
      )}
    </section>
  );
}

function StepRow({
  routineId,
  step,
  actions,
}: {
  routineId: string;
  step: RoutineStep;
  actions: RoutineWidgetActions;
}) {
  const key = `${routineId}:${step.id}`;
  const pending = actions.pendingRoutineStepKey === key;
  const ids = `${routineId}-${step.id}`;
  const label = pending
    ? "Routine-Schritt wird übernommen"
    : step.completed
      ? "Routine-Schritt zurücksetzen"
      : "Routine-Schritt erledigen";
  return (
    <li
      data-testid={`routine-step-row-${ids}`}
      data-state={step.completed ? "completed" : "open"}
      className="flex min-h-12 items-center gap-3"
    >
      <button
        type="button"
        data-testid={`routine-step-${ids}`}
        aria-label={label}
        aria-busy={pending || undefined}
        disabled={pending}
        onClick={() =>
          void (step.completed
            ? actions.onReopenRoutineStep(routineId, step.id)
            : actions.onCompleteRoutineStep(routineId, step.id))
        }
        className="widget-action flex size-12 shrink-0 cursor-pointer items-center justify-center rounded-full transition active:scale-95 disabled:cursor-wait"
      >
        {pending ? (
          <LoaderCircle
            data-testid={`routine-step-pending-${ids}`}
            aria-hidden="true"
            className="size-8 animate-spin text-slate-400"
          />
        ) : step.completed ? (
          <CircleCheck aria-hidden="true" className="size-8 text-emerald-600" />
        ) : (
          <Circle aria-hidden="true" className="size-8 text-slate-400" />
        )}
      </button>
      <span
        className={mergeClasses(
          "min-w-0 flex-1 text-base break-words",
          step.completed ? "text-emerald-700 line-through" : "text-slate-900",
        )}
      >
        {step.titleSnapshot}
      </span>
      {!step.required && (
        <span
          data-testid={`routine-step-optional-${ids}`}
          className="rounded-full bg-slate-100 px-2 py-0.5 text-xs font-bold text-slate-600"
        >
          Freiwillig
        </span>
      )}
    </li>
  );
}
