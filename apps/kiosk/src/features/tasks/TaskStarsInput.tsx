// Star picker for confirming a task: one button that counts 0, 1, 2, 3 and round again, or a
// row of four buttons.
import { Star } from "lucide-react";

import { mergeClasses } from "../../ui";

export interface TaskStarsInputProps {
  value: number;
  onChange: (stars: number) => void;
  disabled?: boolean;
  variant?: "cycle" | "buttons";
  className?: string;
}

export function TaskStarsInput({
  value,
  onChange,
  disabled = false,
  variant = "cycle",
  className,
}: TaskStarsInputProps) {
  if (variant === "cycle") {
    return (
      <button
        type="button"
        data-testid="task-stars-cycle-button"
        aria-label={`${value} von maximal 3 Sternen ausgewählt`}
        disabled={disabled}
        onClick={() => onChange((value + 1) % 4)}
        className={mergeClasses(
          "widget-action flex min-h-16 w-full cursor-pointer items-center justify-center gap-3 rounded-2xl border-2 border-amber-200 bg-amber-50 px-5 py-3 transition touch-manipulation active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:opacity-50",
          className,
        )}
      >
        {[1, 2, 3].map((k) => (
          <Star
            key={k}
            aria-hidden="true"
            className={k <= value ? "h-10 w-10 fill-amber-400 text-amber-500" : "h-10 w-10 text-amber-300"}
            strokeWidth={1.75}
          />
        ))}
      </button>
    );
  }
  return (
    <div role="group" aria-label="Sterne" className={mergeClasses("flex gap-2", className)}>
      {[0, 1, 2, 3].map((n) => (
        <button
          key={n}
          type="button"
          data-testid="task-stars-input"
          aria-pressed={n === value}
          disabled={disabled}
          onClick={() => onChange(n)}
          className={mergeClasses(
            "widget-action flex h-12 min-w-12 cursor-pointer items-center justify-center rounded-xl border-2 text-lg font-bold transition touch-manipulation active:scale-[0.98] focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:opacity-50",
            n === value ? "border-amber-400 bg-amber-400 text-slate-950" : "border-slate-200 bg-white text-slate-700",
          )}
        >
          {n}
        </button>
      ))}
    </div>
  );
}
