// Error lines: a form's failing rule, and a failed load with a retry.
import { RotateCcw } from "lucide-react";

import { Button } from "./Button";

export function ErrorLine({ message, testId }: { message: string | null; testId?: string }) {
  if (!message) return null;
  return (
    <p role="alert" data-testid={testId} className="font-semibold text-red-600">
      {message}
    </p>
  );
}

/**
 * A failed load: the failure's German line (the page gets it from `coreErrorText`) and a retry,
 * in place of a spinner that never ends.
 */
export function LoadError({ message, onRetry, testId }: { message: string; onRetry: () => void; testId?: string }) {
  return (
    <div
      role="alert"
      data-testid={testId}
      className="flex flex-wrap items-center justify-between gap-3 rounded-2xl border border-red-200 bg-red-50 p-4 text-red-800"
    >
      <p className="font-semibold">{`Laden fehlgeschlagen: ${message}`}</p>
      <Button variant="secondary" type="button" onClick={onRetry}>
        <RotateCcw aria-hidden className="size-5" />
        Erneut versuchen
      </Button>
    </div>
  );
}
