// The button that starts one action of a card or page (a save, a retry, a restart): its symbol and
// words, and unusable while the action runs.
import { Loader2, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

import { Button, type ButtonVariant } from "./Button";

/** What the button starts: a mutation that takes no input, or anything shaped alike. */
export interface ButtonAction {
  isPending: boolean;
  mutate(): void;
}

export function ActionButton({
  action,
  icon: Icon,
  testId,
  variant,
  disabled = false,
  running = action.isPending,
  spinner = false,
  children,
}: {
  action: ButtonAction;
  icon: LucideIcon;
  testId?: string;
  variant?: ButtonVariant;
  /** A reason besides the running action why it cannot start now. */
  disabled?: boolean;
  /** Whether the action runs; the mutation's own pending state unless the caller knows more. */
  running?: boolean;
  /** Shows a spinner in place of the symbol while the action runs. */
  spinner?: boolean;
  children: ReactNode;
}) {
  return (
    <Button
      type="button"
      variant={variant}
      data-testid={testId}
      disabled={disabled || running}
      onClick={() => action.mutate()}
    >
      {spinner && running ? (
        <Loader2 aria-hidden="true" className="size-5 animate-spin" />
      ) : (
        <Icon aria-hidden="true" className="size-5" />
      )}
      {children}
    </Button>
  );
}
