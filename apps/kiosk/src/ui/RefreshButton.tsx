// The secondary button with the refresh symbol that reads a card's or page's state again.
import { RefreshCw } from "lucide-react";

import { Button } from "./Button";

/** The secondary button with the refresh symbol that reads a card's or page's state again. */
export function RefreshButton({
  label = "Aktualisieren",
  onRefresh,
  disabled,
  testId,
}: {
  label?: string;
  onRefresh: () => unknown;
  disabled?: boolean;
  testId?: string;
}) {
  return (
    <Button variant="secondary" type="button" data-testid={testId} disabled={disabled} onClick={() => void onRefresh()}>
      <RefreshCw aria-hidden="true" className="size-5" />
      {label}
    </Button>
  );
}
