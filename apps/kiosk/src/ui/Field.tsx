// Form fields: the look of inputs and labels, a labelled field with an optional hint line, a text
// field, a check box and a fixed value in the place of an input.
import { type ReactElement, type ReactNode, useId } from "react";

import { mergeClasses } from "./mergeClasses";

export const fieldClass =
  "min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 text-lg text-slate-950 focus:border-sky-600 focus:outline-none disabled:bg-slate-100";

export const labelClass = "flex flex-col gap-1 font-semibold text-slate-900";

export function Field({
  label,
  hint,
  className,
  children,
}: {
  label: string;
  hint?: string;
  /** Added to the field's own classes (as `min-w-0` in a grid). */
  className?: string;
  /** Gets `id` and `aria-describedby` from the field. */
  children: (ids: { id: string; "aria-describedby"?: string }) => ReactElement;
}) {
  const id = useId();
  return (
    <div className={mergeClasses("flex flex-col gap-1", className)}>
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

/** A labelled one-line text input. */
export function TextField({
  label,
  testId,
  value,
  onChange,
  placeholder,
  hint,
  maxLength,
  noAutocomplete = false,
}: {
  label: string;
  testId: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  hint?: string;
  maxLength?: number;
  noAutocomplete?: boolean;
}) {
  return (
    <Field label={label} hint={hint}>
      {(ids) => (
        <input
          {...ids}
          data-testid={testId}
          className={fieldClass}
          value={value}
          maxLength={maxLength}
          placeholder={placeholder}
          autoComplete={noAutocomplete ? "off" : undefined}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
  );
}

/** A check box with its label beside it and an optional second line under the label. */
export function Checkbox({
  label,
  testId,
  checked,
  onChange,
  disabled,
  children,
}: {
  label: ReactNode;
  testId: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  /** A second line under the label. */
  children?: ReactNode;
}) {
  return (
    <label className="flex min-h-11 cursor-pointer items-center gap-3 rounded-xl px-1 text-base text-slate-900">
      <input
        type="checkbox"
        data-testid={testId}
        className="size-6 shrink-0 accent-sky-700"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="flex flex-col">
        <span>{label}</span>
        {children}
      </span>
    </label>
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
