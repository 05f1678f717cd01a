// Passkey sign-in as numbered attempts: a late answer of an attempt that was cancelled, expired
// or replaced changes nothing.
import { useCallback, useEffect, useRef, useState } from "react";

import { coreApi } from "../../api/core";
import { ownMessageText } from "../../api/errors";
import { useKioskSessionStore } from "./kioskSession";
import { authenticateWithPasskey } from "./passkeyHelper";

export type PasskeyStatus = "idle" | "pending" | "success" | "error" | "expired" | "cancelled";

export interface PasskeyAuthState {
  status: PasskeyStatus;
  message: string | null;
}

export type PasskeyMode = "remoteDevice" | undefined;

export const PASSKEY_WATCHDOG_MS = 180_000;
export const PASSKEY_SUCCESS_DELAY_MS = 250;

/**
 * The text shown for a failed attempt: the German line for a refusal or time-out in the browser,
 * else the failure's own message (the core's, the passkey helper's, the answer check's).
 */
export function passkeyErrorText(error: unknown): string {
  if (typeof error === "object" && error !== null && (error as { name?: unknown }).name === "NotAllowedError") {
    return "Passkey wurde abgebrochen oder nicht bestätigt.";
  }
  return ownMessageText(error, "Passkey-Anmeldung fehlgeschlagen.");
}

export function usePasskeySignIn(onAuthenticated: () => void) {
  const [state, setState] = useState<PasskeyAuthState>({ status: "idle", message: null });
  const current = useRef(0);
  const watchdog = useRef<ReturnType<typeof setTimeout> | null>(null);
  const finish = useRef<ReturnType<typeof setTimeout> | null>(null);
  const authenticated = useRef(onAuthenticated);
  useEffect(() => {
    authenticated.current = onAuthenticated;
  }, [onAuthenticated]);

  const stopWatchdog = () => {
    if (watchdog.current) clearTimeout(watchdog.current);
    watchdog.current = null;
  };

  useEffect(
    () => () => {
      current.current += 1;
      stopWatchdog();
      if (finish.current) clearTimeout(finish.current);
    },
    [],
  );

  const start = useCallback(async (mode: PasskeyMode) => {
    const attempt = ++current.current;
    const isCurrent = () => current.current === attempt;
    stopWatchdog();
    setState({
      status: "pending",
      message: mode === "remoteDevice" ? "Smartphone-Flow im Browser bestätigen." : "Passkey-Fenster bestätigen.",
    });
    watchdog.current = setTimeout(() => {
      if (!isCurrent()) return;
      current.current += 1;
      setState({ status: "expired", message: "Passkey-Anmeldung abgelaufen." });
    }, PASSKEY_WATCHDOG_MS);

    const kioskSessionId = useKioskSessionStore.getState().kioskSessionId;
    try {
      const ceremony = await coreApi.beginPasskeyAuthentication(
        mode === "remoteDevice" ? { kioskSessionId, preferredAuthenticatorType: mode } : { kioskSessionId },
      );
      if (!isCurrent()) return;
      const assertion = await authenticateWithPasskey(ceremony.options);
      if (!isCurrent()) return;
      const result = await coreApi.verifyPasskeyAuthentication({
        ceremonyId: ceremony.ceremonyId,
        kioskSessionId,
        response: assertion,
      });
      if (!isCurrent()) return;
      stopWatchdog();
      setState({ status: "success", message: "Passkey bestätigt." });
      finish.current = setTimeout(() => {
        if (!isCurrent()) return;
        useKioskSessionStore.getState().setSession(result.sessionToken, result.userId, "PARENT");
        authenticated.current();
      }, PASSKEY_SUCCESS_DELAY_MS);
    } catch (error) {
      if (!isCurrent()) return;
      stopWatchdog();
      setState({ status: "error", message: passkeyErrorText(error) });
    }
  }, []);

  const cancel = useCallback(() => {
    current.current += 1;
    stopWatchdog();
    setState({ status: "cancelled", message: "Passkey-Anmeldung abgebrochen." });
  }, []);

  return { state, start, cancel };
}
