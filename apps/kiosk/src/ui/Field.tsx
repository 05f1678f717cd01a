// A labelled form field with an optional hint line under its label.
import { type ReactElement, type ReactNode, useId } from "react";

export const inputClass =
  "min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 text-lg text-slate-950 focus:border-sky-600 focus:outline-none disabled:bg-slate-100";

export function Field({
  label,
  hint,
  children,
}: {
  label: string;
  hint?: string;
  /** Gets `id` and `aria-describedby` from the field. */
  children: (ids: { id: string; "aria-describedby"?: string }) => ReactElement;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="font-semibold text-slate-900">
        {label}
      </label>
      {hint ? (
        <p id={`${id}-hint`} className="text-sm text-slate-500">
          {hint}
        </p>
      ) : null}
      {children({ id, ...(hint ? { "aria-describedby": `${id}-hint` } : {}) })}
    </div>
  );
}

/** A fixed value in the place of an input. */
export function StaticField({
  label,
  hint,
  children,
  testId,
}: {
  label: string;
  hint?: string;
  children: ReactNode;
  testId?: string;
}) {
  return (
    <div className="flex flex-col gap-1">
      <span className="font-semibold text-slate-900">{label}</span>
      {hint ? <p className="text-sm text-slate-500">{hint}</p> : null}
      <p className="flex min-h-12 items-center text-lg text-slate-800" data-testid={testId}>
        {children}
      </p>
    </div>
  );
}
