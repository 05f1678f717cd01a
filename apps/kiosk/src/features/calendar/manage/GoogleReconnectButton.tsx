// Reconnects a Google account whose sign-in lapsed: asks the core for a sign-in address for the
// account, opens it outside the kiosk and waits for the outcome.
import { useMutation } from "@tanstack/react-query";
import { LoaderCircle, RefreshCw } from "lucide-react";
import { useState } from "react";

import { coreApi } from "../../../api/core";
import { coreErrorText } from "../../../api/errors";
import { Button } from "../../../ui";
import { googleRedirectUri, openExternalUrl } from "./googleLinks";
import { isFinalStatus, useOAuthStatus } from "./useOAuthStatus";

export function GoogleReconnectButton({
  calendarAccountId,
  token,
  highlight = false,
  onReconnected,
}: {
  calendarAccountId: string;
  token: string;
  highlight?: boolean;
  onReconnected: () => void;
}) {
  const [state, setState] = useState<string | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);

  const start = useMutation({
    mutationFn: () =>
      coreApi.googleCalendarAuthUrl({ redirectUri: googleRedirectUri(), accountId: calendarAccountId }, token),
    onSuccess: (answer) => {
      setState(answer.state);
      setOpenError(null);
      openExternalUrl(answer.authUrl).catch((e: unknown) => {
        setOpenError(coreErrorText(e, "Google-Reconnect fehlgeschlagen."));
      });
    },
  });
  const status = useOAuthStatus("google-calendar-reconnect-status", state, token, openError === null, (answer) => {
    if (answer.status === "COMPLETED") onReconnected();
  });
  const last = status.data?.status;
  const done = openError !== null || isFinalStatus(last);
  const waiting = state !== null && !done;

  let message: string | null = null;
  if (start.isError) message = "Google-URL konnte nicht erzeugt werden.";
  else if (openError) message = openError;
  else if (done && last === "EXPIRED") message = "Google-Flow abgelaufen. Bitte erneut starten.";
  else if (done && last === "FAILED")
    message = `Google-Reconnect fehlgeschlagen. ${status.data?.error ? `Details: ${status.data.error}` : ""}`.trim();

  return (
    <div className="flex flex-col gap-1">
      <Button
        type="button"
        variant={highlight ? "primary" : "secondary"}
        className={highlight ? "min-h-12 bg-red-600 hover:bg-red-700 disabled:hover:bg-red-600" : "min-h-12"}
        data-testid={`calendar-reconnect-${calendarAccountId}`}
        disabled={waiting || start.isPending}
        onClick={(e) => {
          e.stopPropagation();
          start.mutate();
        }}
      >
        {waiting ? (
          <>
            <LoaderCircle aria-hidden className="size-5 animate-spin" />
            Warte auf Google...
          </>
        ) : (
          <>
            <RefreshCw aria-hidden className="size-5" />
            Google neu verbinden
          </>
        )}
      </Button>
      <p className="text-sm font-semibold text-red-600" data-testid={`calendar-reconnect-error-${calendarAccountId}`}>
        {message}
      </p>
    </div>
  );
}
