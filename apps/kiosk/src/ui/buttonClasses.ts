// The classes of the kit's button, apart from the button itself: code drawn before the kit loads
// (the error card of a failed page part) uses them without the class merging.
export type ButtonVariant = "primary" | "secondary" | "ghost";

export const BUTTON_BASE =
  "inline-flex min-h-14 cursor-pointer select-none items-center justify-center gap-2 rounded-2xl px-5 py-3 " +
  "text-base font-semibold transition touch-manipulation active:scale-[0.98] " +
  "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 " +
  "disabled:cursor-not-allowed disabled:opacity-50 disabled:active:scale-100";

export const BUTTON_VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-slate-950 text-white hover:bg-slate-800 disabled:hover:bg-slate-950",
  secondary: "bg-slate-100 text-slate-950 hover:bg-slate-200 disabled:hover:bg-slate-100",
  ghost: "bg-transparent text-slate-700 hover:bg-slate-100 disabled:hover:bg-transparent",
};

/** The classes of the kit's button of `variant`, for a plain `<button>` that must not pull in the class merging. */
export const buttonClass = (variant: ButtonVariant = "primary"): string => `${BUTTON_BASE} ${BUTTON_VARIANTS[variant]}`;
