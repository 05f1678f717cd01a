import type { ComponentPropsWithRef } from "react";

import { mergeClasses } from "./mergeClasses";

export type ButtonVariant = "primary" | "secondary" | "ghost";

export type ButtonProps = ComponentPropsWithRef<"button"> & { variant?: ButtonVariant };

const BASE =
  "inline-flex min-h-14 cursor-pointer select-none items-center justify-center gap-2 rounded-2xl px-5 py-3 " +
  "text-base font-semibold transition touch-manipulation active:scale-[0.98] " +
  "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 " +
  "disabled:cursor-not-allowed disabled:opacity-50 disabled:active:scale-100";

const VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-slate-950 text-white hover:bg-slate-800 disabled:hover:bg-slate-950",
  secondary: "bg-slate-100 text-slate-950 hover:bg-slate-200 disabled:hover:bg-slate-100",
  ghost: "bg-transparent text-slate-700 hover:bg-slate-100 disabled:hover:bg-transparent",
};

/** The kit's button. It sets no `type` of its own: inside a form, pass the one you mean. */
export function Button({ variant = "primary", className, ...rest }: ButtonProps) {
  return <button className={mergeClasses(BASE, VARIANTS[variant], className)} {...rest} />;
}
