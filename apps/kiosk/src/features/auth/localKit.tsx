// Small building blocks of the sign-in layer until the shared UI kit is in place.
import { type ComponentPropsWithRef, type ReactNode, useEffect, useRef } from "react";
import { createPortal } from "react-dom";

const join = (...names: (string | false | null | undefined)[]) => names.filter(Boolean).join(" ");

export type ButtonVariant = "primary" | "secondary" | "ghost";

const BUTTON_BASE =
  "inline-flex min-h-12 cursor-pointer select-none items-center justify-center gap-2 rounded-2xl px-5 py-3 " +
  "text-base font-semibold transition touch-manipulation active:scale-[0.98] " +
  "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 " +
  "disabled:cursor-not-allowed disabled:opacity-50 disabled:active:scale-100";

const BUTTON_VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-slate-950 text-white hover:bg-slate-800",
  secondary: "bg-slate-100 text-slate-950 hover:bg-slate-200",
  ghost: "bg-transparent text-slate-700 hover:bg-slate-100",
};

export function Button({
  variant = "primary",
  className,
  ...rest
}: ComponentPropsWithRef<"button"> & { variant?: ButtonVariant }) {
  return <button className={join(BUTTON_BASE, BUTTON_VARIANTS[variant], className)} {...rest} />;
}

export function Card({ className, ...rest }: ComponentPropsWithRef<"section">) {
  return (
    <section
      className={join("rounded-3xl border border-slate-200 bg-white p-5 text-slate-950 shadow-sm", className)}
      {...rest}
    />
  );
}

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * A modal dialog over the whole window with a dimmed, blurred backdrop. Tab stays inside the
 * dialog; a tap on the backdrop does nothing; focus returns where it was when it closes.
 */
export function Modal({
  children,
  className,
  onEscape,
  ...rest
}: Omit<ComponentPropsWithRef<"div">, "role"> & { children: ReactNode; onEscape?: () => void }) {
  const panel = useRef<HTMLDivElement>(null);
  const escape = useRef(onEscape);
  useEffect(() => {
    escape.current = onEscape;
  }, [onEscape]);

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = panel.current?.querySelector<HTMLElement>(FOCUSABLE);
    (first ?? panel.current)?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") escape.current?.();
      if (event.key !== "Tab" || !panel.current) return;
      const items = [...panel.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
      if (items.length === 0) return;
      const [head, tail] = [items[0]!, items[items.length - 1]!];
      if (event.shiftKey && document.activeElement === head) {
        event.preventDefault();
        tail.focus();
      } else if (!event.shiftKey && document.activeElement === tail) {
        event.preventDefault();
        head.focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      before?.focus?.();
    };
  }, []);

  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-4 backdrop-blur-sm">
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        className={join(
          "max-h-[92vh] w-full overflow-y-auto rounded-3xl border-2 border-slate-200 bg-white p-6 text-slate-950 shadow-lg outline-none",
          className?.includes("max-w-") ? null : "max-w-xl",
          className,
        )}
        {...rest}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
