// Signing in to an account of the sign-in panel: the accounts in panel order, the one picked, the
// PIN typed for it and the call to the core.
import type { Profile } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";

import { coreApi } from "../../api/core";
import { coreErrorText, isNetworkFailure } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "./kioskSession";

/** "wrong" for a refused PIN; else the line for a failed call. */
export type PinError = "wrong" | { failed: string } | null;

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

export function useAccountSignIn(onAuthenticated: () => void, targetUserId?: string) {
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
  const child = selected !== null && selected.role !== "PARENT" ? selected : null;
  // Whether the chosen child has a PIN of their own: their page's record says so (the account list
  // does not). Unknown while it loads or when it cannot be read.
  const childPin = useQuery({
    queryKey: queryKeys.userDashboard(child?.id ?? ""),
    queryFn: () => coreApi.personalDashboard(child!.id),
    enabled: child !== null,
    retry: false,
    select: (dashboard) => dashboard.user.pinConfigured,
  });
  const childPinKnown = child !== null && childPin.isSuccess ? childPin.data : null;
  /** A child known to have no PIN signs in without one. */
  const pinFree = child !== null && childPinKnown === false;

  const [pin, setPin] = useState("");
  const [error, setError] = useState<PinError>(null);
  const [signingIn, setSigningIn] = useState(false);

  // Digits typed for one account are never sent for another: whenever the selection or the account
  // list changes while a child is selected, the PIN is cleared. The list changes when an account
  // comes, goes, moves or changes its role; a refetch with the same accounts (a new star total, a
  // new name) and the child's PIN record arriving change nothing, so a child's typing is never cut.
  const selectionKey = `${selectedId}|${accounts.map((a) => `${a.id}:${a.role}`).join(",")}`;
  const [seenSelection, setSeenSelection] = useState(selectionKey);
  if (seenSelection !== selectionKey) {
    setSeenSelection(selectionKey);
    if (child !== null && pin !== "") setPin("");
  }

  // A parent and a child with a PIN enter it; a child who may have none (not known yet) may try without.
  const canUnlock =
    accounts.length > 0 &&
    !signingIn &&
    selected !== null &&
    (pin.length >= 4 || (pin === "" && child !== null && childPinKnown !== true));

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

  return {
    loading: profiles.isPending,
    accounts,
    selectedId,
    selected,
    pinFree,
    pick: (id: string) => {
      setPicked(id);
      setError(null);
    },
    pin,
    typePin: (next: string) => {
      setPin(next);
      setError(null);
    },
    error,
    signingIn,
    canUnlock,
    submit,
  };
}
