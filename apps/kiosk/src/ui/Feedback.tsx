// Error lines: a form's failing rule, and a failed load with a retry.
import { RotateCcw } from "lucide-react";

import { Button } from "./Button";

/** The message of a failure, or `fallback` when it carries none. */
export function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function ErrorLine({ message, testId }: { message: string | null; testId?: string }) {
  if (!message) return null;
  return (
    <p role="alert" data-testid={testId} className="font-semibold text-red-600">
      {message}
    </p>
  );
}

/** A failed load: the core's message and a retry, in place of a spinner that never ends. */
export function LoadError({ error, onRetry, testId }: { error: unknown; onRetry: () => void; testId?: string }) {
  return (
    <div
      role="alert"
      data-testid={testId}
      className="flex flex-wrap items-center justify-between gap-3 rounded-2xl border border-red-200 bg-red-50 p-4 text-red-800"
    >
      <p className="font-semibold">{`Laden fehlgeschlagen: ${messageOf(error, "Unbekannter Fehler")}`}</p>
      <Button variant="secondary" type="button" onClick={onRetry}>
        <RotateCcw aria-hidden className="size-5" />
        Erneut versuchen
      </Button>
    </div>
  );
}
