// A person's PIN changed on its own: the typed text, the call to the core and the line shown after
// it. The owner decides which keys it refreshes and how a refusal reads.
import { isPin } from "@pellora/contracts";
import { type QueryKey, useMutation, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { coreApi } from "../../api/core";
import type { PinSectionProps } from "./PinSection";

export interface PinChangeOptions {
  userId: string;
  token: string | null;
  /** Refetched, one after the other, after each change. */
  invalidate: readonly QueryKey[];
  /** The line shown when the core refused the change. */
  failureText: (failure: unknown) => string;
}

export type PinChange = ReturnType<typeof usePinChange>;

export function usePinChange({ userId, token, invalidate, failureText }: PinChangeOptions) {
  const queryClient = useQueryClient();
  const [pin, setPin] = useState("");
  const [success, setSuccess] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const call = useMutation({
    mutationFn: (value: string | null) => coreApi.updateUserPin(userId, value, token),
    onSuccess: async (_user, value) => {
      setPin("");
      setError(null);
      setSuccess(value === null ? "PIN wurde entfernt." : "PIN wurde geändert.");
      for (const key of invalidate) await queryClient.invalidateQueries({ queryKey: key });
    },
    onError: (failure) => {
      setSuccess(null);
      setError(failureText(failure));
    },
  });

  /** The typed text and its refusal go; the last success line stays. */
  const clearInput = () => {
    setPin("");
    setError(null);
  };
  /** Everything goes, as for another person. */
  const reset = () => {
    clearInput();
    setSuccess(null);
  };

  const sectionProps: Omit<PinSectionProps, "pinConfigured" | "removeDisabled"> = {
    pin,
    onPinChange: (text) => {
      setPin(text);
      setSuccess(null);
    },
    onSave: () => {
      if (isPin(pin)) call.mutate(pin);
    },
    onRemove: () => call.mutate(null),
    disabled: call.isPending,
    error,
    success,
  };

  return { pin, clearInput, reset, sectionProps };
}
