// What is open for a person tomorrow: their tasks with a due time and their routines with a date.
// While the dashboard could not be loaded the card says so: "nothing open" would be a guess.
import type { PersonalDashboard } from "@pellora/contracts";

import { Card } from "../../ui";

export function TomorrowCard({
  tomorrow,
  failed = false,
}: {
  tomorrow: PersonalDashboard["tomorrow"];
  /** The dashboard could not be loaded (and nothing of it is known). */
  failed?: boolean;
}) {
  const tasks = (tomorrow?.tasks ?? []).filter((t) => t.dueAt);
  const routines = (tomorrow?.routines ?? []).filter((r) => r.scheduledFor);
  return (
    <Card aria-label="Morgen" className="flex flex-col gap-3">
      <h2 className="m-0 text-2xl font-bold">Morgen</h2>
      {failed ? (
        <p className="m-0 text-base text-slate-600">Was morgen ansteht, konnte nicht geladen werden.</p>
      ) : tasks.length === 0 && routines.length === 0 ? (
        <p className="m-0 text-base text-slate-600">Für morgen ist noch nichts offen.</p>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          {[
            ["Aufgaben", tasks],
            ["Routinen", routines],
          ].map(([heading, entries]) => (
            <div key={heading as string}>
              <h3 className="m-0 mb-2 text-lg font-bold text-slate-700">{heading as string}</h3>
              <ul className="m-0 flex list-none flex-col gap-1 p-0">
                {(entries as { id: string; titleSnapshot: string }[]).map((entry) => (
                  <li key={entry.id} className="rounded-xl bg-slate-50 px-3 py-2 text-base">
                    {entry.titleSnapshot}
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}
