// Interim button, card and confirmation dialog for the timetable pages, replaced by the shared UI kit.
import { X } from "lucide-react";
import { type ButtonHTMLAttributes, type HTMLAttributes, useRef } from "react";
import { Navigate, useLocation } from "react-router";

import { useModalFocus } from "./useModalFocus";

type Variant = "primary" | "secondary" | "ghost";

const VARIANTS: Record<Variant, string> = {
  primary: "bg-slate-950 text-white hover:bg-slate-800",
  secondary: "bg-slate-100 text-slate-950 hover:bg-slate-200",
  ghost: "bg-transparent text-slate-700 hover:bg-slate-100",
};

export function Button({
  variant = "primary",
  className = "",
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { variant?: Variant }) {
  return (
    <button
      className={`inline-flex min-h-14 cursor-pointer items-center justify-center gap-2 rounded-2xl px-5 py-3 text-base font-semibold transition active:scale-[0.98] disabled:cursor-not-allowed disabled:opacity-50 ${VARIANTS[variant]} ${className}`}
      {...rest}
    />
  );
}

export function Card({ className = "", ...rest }: HTMLAttributes<HTMLElement>) {
  return (
    <section
      className={`rounded-3xl border border-slate-200 bg-white p-5 text-slate-950 shadow-sm ${className}`}
      {...rest}
    />
  );
}

export interface ConfirmDialogProps {
  isOpen: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: "default" | "danger";
  onConfirm: () => void;
  onCancel: () => void;
  isPending?: boolean;
}

function ConfirmPanel(props: ConfirmDialogProps) {
  const { title, message, confirmLabel = "Bestätigen", cancelLabel = "Abbrechen", variant = "default" } = props;
  const ref = useRef<HTMLDivElement>(null);
  useModalFocus(ref);
  const confirmTone =
    variant === "danger" ? "border-red-600 bg-red-600 hover:bg-red-700" : "border-sky-600 bg-sky-600 hover:bg-sky-700";
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-4">
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="w-full max-w-md rounded-3xl border-2 border-slate-200 bg-white p-6 shadow-lg"
      >
        <div className="flex items-start justify-between gap-4">
          <h2 className="text-2xl font-bold">{title}</h2>
          <button
            type="button"
            aria-label="Schliessen"
            disabled={props.isPending}
            className="flex size-11 items-center justify-center rounded-full text-slate-400 hover:text-slate-600"
            onClick={props.onCancel}
          >
            <X size={22} aria-hidden />
          </button>
        </div>
        <p className="mt-3 text-lg text-slate-600">{message}</p>
        <div className="mt-6 flex justify-end gap-3">
          <button
            type="button"
            data-testid="confirmdialog-cancel-button"
            disabled={props.isPending}
            className="min-h-11 rounded-lg border-2 border-slate-200 px-4 font-semibold text-slate-700 disabled:opacity-50"
            onClick={props.onCancel}
          >
            {cancelLabel}
          </button>
          <button
            type="button"
            data-testid="confirmdialog-confirm-button"
            disabled={props.isPending}
            className={`min-h-11 rounded-lg border-2 px-4 font-semibold text-white disabled:opacity-50 ${confirmTone}`}
            onClick={props.onConfirm}
          >
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  return props.isOpen ? <ConfirmPanel {...props} /> : null;
}

/** Sends the browser to the parent sign-in, to come back to the current address afterwards. */
export function RedirectToParentLogin() {
  const location = useLocation();
  const back = `${location.pathname}${location.search}${location.hash}`;
  return <Navigate replace to={`/parents?redirect=${encodeURIComponent(back)}`} />;
}
