import { X } from "lucide-react";
import { type ReactNode, type Ref, useId, useRef } from "react";

import { mergeClasses } from "./mergeClasses";
import { Modal } from "./Modal";

export type ConfirmDialogProps = {
  isOpen: boolean;
  title: ReactNode;
  message: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: "default" | "danger";
  onConfirm: () => void;
  onCancel: () => void;
  isPending?: boolean;
};

const ACTION =
  "inline-flex min-h-11 cursor-pointer items-center justify-center rounded-lg border-2 px-5 py-2 text-base font-semibold transition " +
  "touch-manipulation active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 " +
  "disabled:cursor-not-allowed disabled:opacity-50 disabled:active:scale-100";

const CONFIRM_VARIANTS = {
  default: "border-sky-600 bg-sky-600 text-white hover:border-sky-700 hover:bg-sky-700",
  danger: "border-red-600 bg-red-600 text-white hover:border-red-700 hover:bg-red-700",
};

/**
 * A modal question with a confirm and a cancel button. Focus stays inside while it is open and
 * goes back where it was when it closes. It closes only through its buttons: neither a tap on the
 * backdrop nor a key (Escape included) answers the question. While `isPending`, every button is
 * disabled.
 */
export function ConfirmDialog({
  isOpen,
  title,
  message,
  confirmLabel = "Bestätigen",
  cancelLabel = "Abbrechen",
  variant = "default",
  onConfirm,
  onCancel,
  isPending = false,
}: ConfirmDialogProps) {
  const titleId = useId();
  const messageId = useId();
  const cancelButton = useRef<HTMLButtonElement>(null);

  if (!isOpen) return null;

  return (
    <Modal
      aria-labelledby={titleId}
      aria-describedby={messageId}
      aria-busy={isPending || undefined}
      initialFocus={cancelButton}
      backdropTestId="confirmdialog-backdrop"
    >
      <div className="flex items-start justify-between gap-4">
        <h2 id={titleId} className="m-0 pt-1 text-2xl font-bold">
          {title}
        </h2>
        <button
          type="button"
          aria-label="Schließen"
          onClick={onCancel}
          disabled={isPending}
          className="-mt-1 -mr-2 inline-flex size-11 shrink-0 cursor-pointer items-center justify-center rounded-full text-slate-400 transition hover:bg-slate-100 hover:text-slate-700 focus-visible:outline-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:opacity-50"
        >
          <X aria-hidden="true" className="size-6" />
        </button>
      </div>
      <div id={messageId} className="mt-3 text-lg text-slate-600">
        {message}
      </div>
      <div className="mt-6 flex flex-wrap justify-end gap-3">
        <DialogAction
          ref={cancelButton}
          testId="confirmdialog-cancel-button"
          onClick={onCancel}
          disabled={isPending}
          className="border-slate-200 bg-white text-slate-700 hover:bg-slate-50"
        >
          {cancelLabel}
        </DialogAction>
        <DialogAction
          testId="confirmdialog-confirm-button"
          onClick={onConfirm}
          disabled={isPending}
          className={CONFIRM_VARIANTS[variant]}
        >
          {confirmLabel}
        </DialogAction>
      </div>
    </Modal>
  );
}

function DialogAction({
  ref,
  testId,
  onClick,
  disabled,
  className,
  children,
}: {
  ref?: Ref<HTMLButtonElement>;
  testId: string;
  onClick: () => void;
  disabled: boolean;
  className: string;
  children: ReactNode;
}) {
  return (
    <button
      ref={ref}
      type="button"
      data-testid={testId}
      onClick={onClick}
      disabled={disabled}
      className={mergeClasses(ACTION, className)}
    >
      {children}
    </button>
  );
}
