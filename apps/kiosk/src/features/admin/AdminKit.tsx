// Pieces the parent area's list and form pages share: the person filter, the people toggles,
// chips, small icon buttons and the adoption of a fetched record into a form.
import type { User } from "@pellora/contracts";
import { type MouseEvent, type ReactNode, useState } from "react";

import { fieldClass, labelClass, mergeClasses } from "../../ui";

/** The display name of `id` among `users`, "Unbekannt" when not found. */
export function nameOf(users: readonly Pick<User, "id" | "displayName">[], id: string | null | undefined): string {
  return users.find((u) => u.id === id)?.displayName ?? "Unbekannt";
}

/** "Nach Person filtern": "Alle Personen" (empty value), then every user. */
export function PersonFilter({
  users,
  value,
  onChange,
}: {
  users: readonly User[];
  value: string;
  onChange: (id: string) => void;
}) {
  return (
    <label className={labelClass}>
      Nach Person filtern
      <select className={fieldClass} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Alle Personen</option>
        {users.map((u) => (
          <option key={u.id} value={u.id}>
            {u.displayName}
          </option>
        ))}
      </select>
    </label>
  );
}

/** The first failing rule every assigned record shares: a title, and at least one person. */
export function checkTitleAndPeople(form: { title: string; assigneeIds: readonly string[] }): string | null {
  if (form.title.trim() === "") return "Titel fehlt";
  if (form.assigneeIds.length === 0) return "Mindestens eine Person wählen";
  return null;
}

/** Adds `id` at the end of `list`, or removes it when already there. */
export function toggleInList<T>(list: readonly T[], id: T): T[] {
  return list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
}

/** One toggle per user; chosen ones are dark. */
export function AssigneeToggles({
  users,
  chosen,
  onToggle,
}: {
  users: readonly User[];
  chosen: readonly string[];
  onToggle: (id: string) => void;
}) {
  return (
    <div className="flex flex-wrap gap-2">
      {users.map((u) => {
        const on = chosen.includes(u.id);
        return (
          <button
            key={u.id}
            type="button"
            aria-pressed={on}
            data-testid={`assignee-toggle-${u.id}`}
            onClick={() => onToggle(u.id)}
            className={mergeClasses(
              "flex min-h-14 min-w-32 flex-col items-start justify-center rounded-2xl border px-4 py-2 text-left transition active:scale-[0.98]",
              on ? "border-slate-950 bg-slate-950 text-white" : "border-slate-300 bg-white text-slate-950",
            )}
          >
            <span className="font-bold">{u.displayName}</span>
            <span className={mergeClasses("text-sm", on ? "text-slate-300" : "text-slate-500")}>
              {u.role === "PARENT" ? "Elternteil" : "Kind"}
            </span>
          </button>
        );
      })}
    </div>
  );
}

/** A choice among a few modes (dark when chosen). */
export function ModeButton({
  chosen,
  onPress,
  testId,
  children,
}: {
  chosen: boolean;
  onPress: () => void;
  testId?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      data-testid={testId}
      onClick={onPress}
      className={mergeClasses(
        "min-h-12 min-w-12 rounded-xl border px-4 font-semibold transition active:scale-[0.98]",
        chosen ? "border-slate-950 bg-slate-950 text-white" : "border-slate-300 bg-white text-slate-800",
      )}
    >
      {children}
    </button>
  );
}

export function Chip({
  tone = "slate",
  children,
}: {
  tone?: "slate" | "green" | "amber" | "sky";
  children: ReactNode;
}) {
  const tones = {
    slate: "bg-slate-100 text-slate-700",
    green: "bg-emerald-100 text-emerald-800",
    amber: "bg-amber-100 text-amber-800",
    sky: "bg-sky-100 text-sky-800",
  };
  return <span className={mergeClasses("rounded-full px-3 py-1 text-sm font-semibold", tones[tone])}>{children}</span>;
}

/** A square 48 px icon button; its click does not reach the card around it. */
export function IconButton({
  label,
  onPress,
  danger,
  disabled,
  testId,
  children,
}: {
  label: string;
  onPress: () => void;
  danger?: boolean;
  disabled?: boolean;
  testId?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      data-testid={testId}
      disabled={disabled}
      onClick={(e: MouseEvent) => {
        e.stopPropagation();
        onPress();
      }}
      className={mergeClasses(
        "flex size-12 shrink-0 items-center justify-center rounded-xl border border-slate-200 bg-white active:bg-slate-100 disabled:opacity-50",
        danger ? "text-red-600" : "text-slate-700",
      )}
    >
      {children}
    </button>
  );
}

/**
 * Calls `apply` once for each new value of `data` (a fetched record), during render, so that a
 * form takes the record over without an extra render pass.
 */
export function useAdoptRecord<T>(data: T | undefined, apply: (record: T) => void): void {
  const [seen, setSeen] = useState<T | undefined>(undefined);
  if (data !== undefined && data !== seen) {
    setSeen(data);
    apply(data);
  }
}

/** A row of `ModeButton`s, one per option, of which one is chosen; test ids are `${testIdPrefix}-${mode}`. */
export function ModeChoice<M extends string>({
  options,
  chosen,
  testIdPrefix,
  onChoose,
}: {
  options: readonly { mode: M; label: string }[];
  chosen: string;
  testIdPrefix: string;
  onChoose: (mode: M) => void;
}) {
  return (
    <div className="flex flex-wrap gap-2">
      {options.map(({ mode, label }) => (
        <ModeButton
          key={mode}
          chosen={chosen === mode}
          testId={`${testIdPrefix}-${mode}`}
          onPress={() => onChoose(mode)}
        >
          {label}
        </ModeButton>
      ))}
    </div>
  );
}
