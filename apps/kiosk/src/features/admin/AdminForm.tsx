// What the parent area's pages share around their forms: saving with the
// first failing rule or the core's message, labelled inputs, the check boxes, and the buttons
// under a form.
import type { User } from "@pellora/contracts";
import { type QueryKey, useMutation, useQueryClient } from "@tanstack/react-query";
import { Plus, Save, X } from "lucide-react";
import { type InputHTMLAttributes, type ReactNode, useState } from "react";
import { Link, useNavigate } from "react-router";

import { coreErrorText } from "../../api/errors";
import { Button, fieldClass, labelClass } from "../../ui";
import { AssigneeToggles, toggleInList } from "./AdminKit";

/**
 * Saving a form: `check` names the first failing rule (nothing is sent then); a saved record
 * invalidates `keys(saved)` one after another and leaves for `leaveTo`; a failure shows the
 * core's message or `fallback`.
 */
export function useFormSave<T>({
  check,
  save,
  keys,
  leaveTo,
  fallback,
}: {
  check: () => string | null;
  save: () => Promise<T>;
  keys: (saved: T) => QueryKey[];
  leaveTo: string;
  fallback: string;
}) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [error, setError] = useState<string | null>(null);
  const mutation = useMutation({
    mutationFn: save,
    onSuccess: async (saved) => {
      setError(null);
      for (const queryKey of keys(saved)) await queryClient.invalidateQueries({ queryKey });
      void navigate(leaveTo);
    },
    onError: (e) => setError(coreErrorText(e, fallback)),
  });
  const submit = () => {
    const failed = check();
    if (failed) setError(failed);
    else mutation.mutate();
  };
  return { error, submit, isPending: mutation.isPending };
}

/** An input with its label above it; `onValue` gets each typed value. */
export function LabelledInput({
  label,
  onValue,
  ...input
}: { label: string; onValue: (value: string) => void } & Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "onChange" | "className"
>) {
  return (
    <label className={labelClass}>
      {label}
      <input className={fieldClass} {...input} onChange={(e) => onValue(e.target.value)} />
    </label>
  );
}

export function CheckField({
  label,
  checked,
  onChange,
  testId,
}: {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  testId?: string;
}) {
  return (
    <label className="flex min-h-12 items-center gap-3 font-semibold">
      <input
        type="checkbox"
        className="size-6"
        data-testid={testId}
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
      {label}
    </label>
  );
}

const cancelClass =
  "inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold text-slate-950 hover:bg-slate-200";

/** "Abbrechen" (a link, or a button with `onCancel`) and the save button under a form. */
export function FormButtons({
  cancelTo,
  onCancel,
  saveLabel = "Speichern",
  saveTestId,
  saveDisabled,
  onSave,
}: {
  cancelTo?: string;
  onCancel?: () => void;
  saveLabel?: string;
  saveTestId: string;
  saveDisabled: boolean;
  onSave: () => void;
}) {
  const cancel = (
    <>
      <X aria-hidden className="size-5" />
      Abbrechen
    </>
  );
  return (
    <div className="flex justify-end gap-3">
      {onCancel ? (
        <button type="button" className={cancelClass} onClick={onCancel}>
          {cancel}
        </button>
      ) : (
        <Link to={cancelTo ?? "/parents"} className={cancelClass}>
          {cancel}
        </Link>
      )}
      <Button type="button" data-testid={saveTestId} disabled={saveDisabled} onClick={onSave}>
        <Save aria-hidden className="size-5" />
        {saveLabel}
      </Button>
    </div>
  );
}

/** The dark "new ..." link in a list page's head. */
export function NewLink({ to, testId, children }: { to: string; testId: string; children: ReactNode }) {
  return (
    <Link
      to={to}
      data-testid={testId}
      className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-950 px-5 font-semibold text-white hover:bg-slate-800"
    >
      <Plus aria-hidden className="size-5" />
      {children}
    </Link>
  );
}

/** "Beschreibung": a multi-line text. */
export function DescriptionField({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return (
    <label className={labelClass}>
      Beschreibung
      <textarea className={`${fieldClass} min-h-20 py-2`} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

/** "Personen": one toggle per user, chosen ones in the order they were tapped. */
export function PeopleField({
  users,
  chosen,
  onChange,
}: {
  users: readonly User[];
  chosen: readonly string[];
  onChange: (ids: string[]) => void;
}) {
  return (
    <div className="flex flex-col gap-2">
      <p className="font-semibold">Personen</p>
      <AssigneeToggles users={users} chosen={chosen} onToggle={(id) => onChange(toggleInList(chosen, id))} />
    </div>
  );
}
