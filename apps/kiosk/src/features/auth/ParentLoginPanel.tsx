// The sign-in panel: passkey sign-in for parents, the account tiles, the PIN keypad and "Entsperren".
import type { Profile } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { Check, KeyRound, Smartphone } from "lucide-react";
import { useMemo, useState } from "react";

import { coreApi } from "../../api/core";
import { coreErrorText, isNetworkFailure } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { Button } from "../../ui";
import { useKioskSessionStore } from "./kioskSession";
import { PinKeypad } from "./PinKeypad";
import { type PasskeyStatus, usePasskeySignIn } from "./usePasskeySignIn";

export interface ParentLoginPanelProps {
  onAuthenticated(): void;
  /** The account to propose first. */
  targetUserId?: string;
}

/** "wrong" for a refused PIN; else the line for a failed call. */
type PinError = "wrong" | { failed: string } | null;

const SIGN_IN_FAILED = "Anmeldung fehlgeschlagen. Bitte erneut versuchen.";

/** The accounts in panel order: a found target first, the others in the core's order. */
export function orderAccounts(accounts: readonly Profile[], targetUserId?: string): Profile[] {
  const target = accounts.find((a) => a.id === targetUserId);
  return target ? [target, ...accounts.filter((a) => a !== target)] : [...accounts];
}

/** The target when given, else the first parent, else the first account, else none. */
export function defaultAccountId(accounts: readonly Profile[], targetUserId?: string): string | null {
  if (targetUserId !== undefined) return targetUserId;
  return (accounts.find((a) => a.role === "PARENT") ?? accounts[0])?.id ?? null;
}

const STATUS_TONE: Record<PasskeyStatus, string> = {
  idle: "",
  pending: "border-sky-200 bg-sky-50 text-sky-800",
  success: "border-emerald-200 bg-emerald-50 text-emerald-800",
  error: "border-amber-200 bg-amber-50 text-amber-900",
  expired: "border-amber-200 bg-amber-50 text-amber-900",
  cancelled: "border-amber-200 bg-amber-50 text-amber-900",
};

export function ParentLoginPanel({ onAuthenticated, targetUserId }: ParentLoginPanelProps) {
  const profiles = useQuery({
    queryKey: queryKeys.profiles(),
    queryFn: () => coreApi.listProfiles(),
    refetchOnMount: "always",
  });
  const accounts = useMemo(() => orderAccounts(profiles.data ?? [], targetUserId), [profiles.data, targetUserId]);
  const [firstDefault] = useState(() => defaultAccountId(profiles.data ?? [], targetUserId));
  const [picked, setPicked] = useState<string | null>(firstDefault);
  const selectedId = picked ?? defaultAccountId(accounts, targetUserId);
  const selected = accounts.find((a) => a.id === selectedId) ?? null;

  const [pin, setPin] = useState("");
  const [error, setError] = useState<PinError>(null);
  const [signingIn, setSigningIn] = useState(false);
  const passkey = usePasskeySignIn(onAuthenticated);

  // Whenever the selection or the account list changes to a child's account, the PIN is cleared.
  const selectionKey = `${selectedId}|${accounts.map((a) => `${a.id}:${a.role}`).join(",")}`;
  const [seenSelection, setSeenSelection] = useState(selectionKey);
  if (seenSelection !== selectionKey) {
    setSeenSelection(selectionKey);
    if (selected && selected.role !== "PARENT" && pin !== "") setPin("");
  }

  const canUnlock =
    accounts.length > 0 && !signingIn && selected !== null && (selected.role !== "PARENT" || pin.length >= 4);

  const submit = async () => {
    if (!canUnlock || !selected) return;
    setError(null);
    setSigningIn(true);
    try {
      const result = await coreApi.loginAccount(pin === "" ? { userId: selected.id } : { userId: selected.id, pin });
      if (!result.authenticated || !result.sessionToken) {
        setError("wrong");
        setPin("");
        return;
      }
      useKioskSessionStore.getState().setSession(result.sessionToken, result.userId, result.scope);
      setPin("");
      onAuthenticated();
    } catch (failure) {
      // The core's own reason when it gave one (too many wrong PINs: how long to wait).
      setError({ failed: isNetworkFailure(failure) ? SIGN_IN_FAILED : coreErrorText(failure, SIGN_IN_FAILED) });
    } finally {
      setSigningIn(false);
    }
  };

  const hasParent = accounts.some((a) => a.role === "PARENT");
  const pending = passkey.state.status === "pending";

  return (
    <form
      className="grid gap-5 lg:grid-cols-2 lg:gap-8"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="flex flex-col gap-5">
        {hasParent && (
          <section aria-labelledby="passkey-heading" className="rounded-2xl border border-slate-200 bg-slate-50 p-4">
            <h3 id="passkey-heading" className="flex items-center gap-2 text-lg font-semibold">
              <KeyRound aria-hidden="true" className="size-5" />
              Mit Passkey bestätigen
            </h3>
            <p className="mt-1 text-slate-600">Smartphone, Windows Hello oder Security Key.</p>
            <div className="mt-3 flex flex-wrap gap-2">
              <Button type="button" disabled={pending} onClick={() => void passkey.start("remoteDevice")}>
                <Smartphone aria-hidden="true" className="size-5" />
                {pending ? "Warte auf Smartphone" : "Mit Smartphone bestätigen"}
              </Button>
              <Button
                type="button"
                variant="secondary"
                disabled={pending}
                data-testid="parent-passkey-other-button"
                onClick={() => void passkey.start(undefined)}
              >
                Anderer Passkey
              </Button>
              {pending && (
                <Button type="button" variant="ghost" onClick={passkey.cancel}>
                  Abbrechen
                </Button>
              )}
            </div>
            <p className="mt-2 text-sm text-slate-500">QR-Code oder Handy-Auswahl kommt vom Browser.</p>
            {passkey.state.status !== "idle" && (
              <p
                data-testid="parent-passkey-status"
                data-state={passkey.state.status}
                role="status"
                className={`mt-3 flex items-center gap-2 rounded-xl border px-3 py-2 font-medium ${STATUS_TONE[passkey.state.status]}`}
              >
                {passkey.state.status === "success" && <Check aria-hidden="true" className="size-5" />}
                {passkey.state.message}
              </p>
            )}
          </section>
        )}

        <div className="flex items-center gap-3 text-sm font-medium text-slate-500">
          <span className="h-px flex-1 bg-slate-200" />
          oder PIN verwenden
          <span className="h-px flex-1 bg-slate-200" />
        </div>

        {accounts.length === 0 ? (
          <p className="text-slate-600">
            {profiles.isPending ? "Accounts werden geladen …" : "Noch kein Account vorhanden."}
          </p>
        ) : (
          <div role="radiogroup" aria-label="Account auswählen" className="grid grid-cols-2 gap-2 sm:grid-cols-3">
            {accounts.map((account) => {
              const isSelected = account.id === selectedId;
              const isOwner = account.id === targetUserId;
              return (
                <button
                  key={account.id}
                  type="button"
                  role="radio"
                  aria-checked={isSelected}
                  data-testid={`auth-account-tile-${account.id}`}
                  data-selected={String(isSelected)}
                  data-dashboard-owner={String(isOwner)}
                  onClick={() => {
                    setPicked(account.id);
                    setError(null);
                  }}
                  className={
                    "flex min-h-16 cursor-pointer flex-col items-start justify-center rounded-2xl border-2 px-4 py-2 text-left transition " +
                    (isSelected
                      ? "border-slate-950 bg-slate-950 text-white"
                      : "border-slate-200 bg-white text-slate-950 hover:border-slate-400")
                  }
                >
                  <span className="text-lg font-semibold">{account.displayName}</span>
                  <span className={isSelected ? "text-sm text-slate-300" : "text-sm text-slate-500"}>
                    {account.role === "PARENT" ? "Elternteil" : "Kind"}
                  </span>
                  {isOwner && (
                    <span data-testid="auth-account-tile-owner" className="text-xs font-semibold">
                      Dashboard-Besitzer:in
                    </span>
                  )}
                  {isSelected && (
                    <span data-testid="auth-account-tile-selected" className="sr-only">
                      Ausgewählt
                    </span>
                  )}
                </button>
              );
            })}
          </div>
        )}

        {selected && selected.role !== "PARENT" && (
          <p className="rounded-xl bg-sky-50 px-3 py-2 text-sky-900">
            Für {selected.displayName} ist keine PIN nötig – einfach anmelden.
          </p>
        )}
      </div>

      <div className="flex flex-col gap-4">
        <PinKeypad
          pin={pin}
          onChange={(next) => {
            setPin(next);
            setError(null);
          }}
          disabled={signingIn}
        />

        <Button type="submit" data-testid="parent-unlock-button" disabled={!canUnlock} className="min-h-14 text-lg">
          Entsperren
        </Button>

        {error === "wrong" && (
          <p role="alert" data-testid="parent-pin-error" className="font-semibold text-red-700">
            PIN falsch.
          </p>
        )}
        {error !== null && error !== "wrong" && (
          <p role="alert" data-testid="parent-login-error" className="font-semibold text-red-700">
            {error.failed}
          </p>
        )}
      </div>
    </form>
  );
}
