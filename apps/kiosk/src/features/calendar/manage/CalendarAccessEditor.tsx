// "Benutzer und Rechte": per user four independent rights on the calendar.
import type { User } from "@pellora/contracts";

import { ACCESS_FLAGS, type AccessFlag, type AccessMap } from "./calendarTexts";

export function CalendarAccessEditor({
  users,
  access,
  onToggle,
}: {
  users: readonly User[];
  access: AccessMap;
  onToggle: (userId: string, flag: AccessFlag) => void;
}) {
  return (
    <div className="flex flex-col gap-3">
      <h3 className="text-lg font-bold">Benutzer und Rechte</h3>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        {users.map((u) => {
          const entry = access.get(u.id);
          return (
            <div
              key={u.id}
              data-testid={`calendar-access-${u.id}`}
              className="flex flex-col gap-2 rounded-2xl border border-slate-200 p-3"
            >
              <p className="font-bold">{u.displayName}</p>
              <div className="flex flex-wrap gap-2">
                {ACCESS_FLAGS.map(({ flag, label }) => (
                  <label
                    key={flag}
                    className="flex min-h-12 items-center gap-2 rounded-xl bg-slate-50 px-3 font-semibold"
                  >
                    <input
                      type="checkbox"
                      className="size-6"
                      data-testid={`calendar-access-${u.id}-${flag}`}
                      aria-label={`${u.displayName}: ${label}`}
                      checked={entry?.[flag] ?? false}
                      onChange={() => onToggle(u.id, flag)}
                    />
                    {label}
                  </label>
                ))}
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
