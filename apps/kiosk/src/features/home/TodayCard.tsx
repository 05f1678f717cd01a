// The card below the board: how many people and open family tasks there are today, and the tasks.
import type { Task } from "@pellora/contracts";
import { CircleCheck } from "lucide-react";

import { Card } from "../../ui";

export interface TodayCardProps {
  profileCount: number;
  familyTaskCount: number;
  tasks: readonly Task[];
}

function Tile({ label, value, testId }: { label: string; value: number; testId: string }) {
  return (
    <div className="flex flex-col rounded-2xl bg-slate-50 px-4 py-3">
      <span className="text-sm font-semibold text-slate-500 uppercase">{label}</span>
      <span data-testid={testId} className="text-3xl font-black text-slate-950 tabular-nums">
        {value}
      </span>
    </div>
  );
}

export function TodayCard({ profileCount, familyTaskCount, tasks }: TodayCardProps) {
  return (
    <Card aria-labelledby="home-today-heading" data-testid="home-today-card" className="flex flex-col gap-4">
      <h2 id="home-today-heading" className="m-0 text-2xl font-bold">
        Heute
      </h2>
      <div className="grid grid-cols-2 gap-3 sm:max-w-md">
        <Tile label="Profile" value={profileCount} testId="home-today-profiles" />
        <Tile label="Familienaufgaben" value={familyTaskCount} testId="home-today-family-tasks" />
      </div>
      <h3 className="m-0 text-lg font-bold">Offene Familienaufgaben</h3>
      {tasks.length === 0 ? (
        <p className="m-0 text-base text-slate-600">Heute sind keine offenen Familienaufgaben sichtbar.</p>
      ) : (
        <ul className="m-0 flex list-none flex-col gap-2 p-0">
          {tasks.map((task) => (
            <li key={task.id} className="flex items-center gap-3 rounded-2xl bg-slate-50 px-4 py-3 text-lg">
              <CircleCheck aria-hidden="true" className="size-5 shrink-0 text-emerald-600" />
              <span className="min-w-0 break-words">{task.titleSnapshot}</span>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
