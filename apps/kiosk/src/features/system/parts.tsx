// Building blocks of the system pages: label-value rows, pills, filter fields, the refresh
// button, error lines and the PIN question of grave steps.
import { Power } from "lucide-react";
import { type ReactNode, useId, useRef } from "react";

import { coreErrorText } from "../../api/errors";
import { Button, fieldClass, mergeClasses, Modal } from "../../ui";

/** One line of a card: the label on the left, the value on the right. */
export function InfoRow({ label, value, testId }: { label: string; value: ReactNode; testId?: string }) {
  return (
    <div className="flex items-baseline justify-between gap-4 border-b border-slate-100 py-2 last:border-b-0">
      <dt className="text-slate-600">{label}</dt>
      <dd className="min-w-0 text-right font-semibold break-words text-slate-950" data-testid={testId}>
        {value}
      </dd>
    </div>
  );
}

const PILL_TONES = {
  grey: "bg-slate-100 text-slate-700",
  red: "bg-red-100 text-red-800",
  amber: "bg-amber-100 text-amber-900",
  green: "bg-emerald-100 text-emerald-800",
  sky: "bg-sky-100 text-sky-800",
} as const;
export type PillTone = keyof typeof PILL_TONES;

export function Pill({ tone = "grey", children, testId }: { tone?: PillTone; children: ReactNode; testId?: string }) {
  return (
    <span
      className={mergeClasses(
        "inline-flex items-center rounded-full px-3 py-1 text-sm font-semibold",
        PILL_TONES[tone],
      )}
      data-testid={testId}
    >
      {children}
    </span>
  );
}

/** A failed call's German line (`fallback` when it brings none) as an alert line. */
export function ErrorText({
  error,
  fallback,
  testId,
  className,
}: {
  error: unknown;
  fallback: string;
  testId?: string;
  className?: string;
}) {
  return (
    <p role="alert" className={mergeClasses(className, "font-semibold text-red-700")} data-testid={testId}>
      {coreErrorText(error, fallback)}
    </p>
  );
}

export interface PinDialogProps {
  title: string;
  text: string;
  confirmLabel: string;
  pin: string;
  onPinChange(pin: string): void;
  onCancel(): void;
  onConfirm(): void;
  pending: boolean;
  /** The refusal to show in the dialog, if any. */
  error?: string | null;
  /** The confirm button's icon; a power symbol when not given. */
  icon?: ReactNode;
  testIds: { input: string; confirm: string };
}

/**
 * The PIN question of a grave step: a masked numeric field and a confirm button that waits for
 * four characters. The caller owns the PIN and clears it whenever the dialog closes.
 */
export function PinDialog(props: PinDialogProps) {
  const inputId = useId();
  const titleId = useId();
  const input = useRef<HTMLInputElement>(null);
  return (
    <Modal
      aria-labelledby={titleId}
      onEscape={props.pending ? undefined : props.onCancel}
      initialFocus={input}
      backdropClassName="items-end bg-slate-950/50 backdrop-blur-sm sm:items-center"
      className="max-w-lg"
    >
      <h2 id={titleId} className="text-2xl font-black text-red-700">
        {props.title}
      </h2>
      <p className="mt-2 text-slate-700">{props.text}</p>
      <form
        className="mt-4 flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          if (props.pin.length >= 4 && !props.pending) props.onConfirm();
        }}
      >
        <div className="flex flex-col gap-1">
          <label htmlFor={inputId} className="font-semibold">
            Eltern-PIN
          </label>
          <input
            ref={input}
            id={inputId}
            type="password"
            inputMode="numeric"
            autoComplete="off"
            className={`${fieldClass} tracking-[0.4em]`}
            data-testid={props.testIds.input}
            value={props.pin}
            onChange={(event) => props.onPinChange(event.target.value)}
          />
        </div>
        {props.error ? (
          <p role="alert" className="font-semibold text-red-700">
            {props.error}
          </p>
        ) : null}
        <div className="flex flex-wrap justify-end gap-3">
          <Button type="button" variant="ghost" onClick={props.onCancel} disabled={props.pending}>
            Abbrechen
          </Button>
          <Button
            type="submit"
            className="bg-red-700 hover:bg-red-800 disabled:hover:bg-red-700"
            data-testid={props.testIds.confirm}
            disabled={props.pending || props.pin.length < 4}
          >
            {props.icon ?? <Power aria-hidden="true" className="size-5" />}
            {props.confirmLabel}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
