// The tasks anybody of several may grab: whoever taps first gets it.
import type { Profile, Task } from "@pellora/contracts";
import { UserCheck } from "lucide-react";

import { Button } from "../../../ui";
import { ParentLabel } from "./TaskRow";
import { namesOf } from "./taskRules";

interface ClaimableTasksProps {
  tasks: readonly Task[];
  profiles: readonly Pick<Profile, "id" | "displayName">[];
  pending: boolean;
  onClaim(taskId: string): void;
}

export function ClaimableTasks({ tasks, profiles, pending, onClaim }: ClaimableTasksProps) {
  return (
    <section
      data-testid="claimable-tasks-section"
      className="rounded-2xl border-2 border-dashed border-sky-200 bg-sky-50/60 p-3"
    >
      <h3 className="text-lg font-bold text-slate-900">Zum Schnappen</h3>
      <p className="text-sm text-slate-600">Diese Aufgaben bekommt, wer sie als erster schnappt.</p>
      <ul className="mt-2 flex flex-col gap-2">
        {tasks.map((task) => (
          <li
            key={task.id}
            data-testid={`claimable-task-${task.id}`}
            className="flex items-center gap-3 rounded-xl border border-sky-100 bg-white p-3"
          >
            <div className="min-w-0 flex-1">
              <div className="flex flex-wrap items-center gap-2">
                <span className="text-base font-semibold break-words text-slate-900">{task.titleSnapshot}</span>
                <span className="rounded-full bg-sky-100 px-2 py-0.5 text-xs font-bold text-sky-800">
                  Wer zuerst klickt
                </span>
                {task.templateId !== null && <ParentLabel testId={`claimable-task-parent-label-${task.id}`} />}
              </div>
              <p className="text-sm text-slate-600">Für {namesOf(task.assigneeIds, profiles)}</p>
            </div>
            <Button
              type="button"
              data-testid={`claimable-task-claim-${task.id}`}
              className="widget-action min-h-12 bg-sky-600 px-4 py-2 hover:bg-sky-700 disabled:hover:bg-sky-600"
              disabled={pending}
              onClick={() => onClaim(task.id)}
            >
              <UserCheck aria-hidden="true" className="h-5 w-5" />
              Schnappen
            </Button>
          </li>
        ))}
      </ul>
    </section>
  );
}
