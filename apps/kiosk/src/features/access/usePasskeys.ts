// A parent's passkeys: the list, and the calls that add, rename and remove one, each ending in a
// status line.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { registerPasskey } from "../auth";
import { failureText } from "./accessTexts";

export function usePasskeys(token: string, userId: string) {
  const queryClient = useQueryClient();
  const passkeys = useQuery({
    queryKey: queryKeys.passkeys(userId),
    queryFn: () => coreApi.listPasskeys(userId, token),
  });
  const [name, setName] = useState("");
  const [status, setStatus] = useState<string | null>(null);

  /** A call's end: its line on success, after which the list is fetched anew; the failure's line else. */
  const ending = (done: string, before?: () => void) => ({
    onSuccess: async () => {
      before?.();
      setStatus(done);
      await queryClient.invalidateQueries({ queryKey: queryKeys.passkeys(userId) });
    },
    onError: (error: unknown) => setStatus(failureText(error)),
  });

  const register = useMutation({
    mutationFn: async (mode: "remoteDevice" | null) => {
      setStatus(mode === "remoteDevice" ? "Smartphone-Flow im Browser bestätigen." : "WebAuthn wartet.");
      const ceremony = await coreApi.beginPasskeyRegistration(
        mode ? { userId, preferredAuthenticatorType: mode } : { userId },
        token,
      );
      const response = await registerPasskey(ceremony.options);
      const label = name.trim();
      return coreApi.verifyPasskeyRegistration(
        { ceremonyId: ceremony.ceremonyId, response, ...(label ? { label } : {}) },
        token,
      );
    },
    ...ending("Passkey gespeichert.", () => setName("")),
  });
  const rename = useMutation({
    mutationFn: ({ id, label }: { id: string; label: string }) => coreApi.renamePasskey(userId, id, label, token),
    ...ending("Name gespeichert."),
  });
  const revoke = useMutation({
    mutationFn: (id: string) => coreApi.revokePasskey(userId, id, token),
    ...ending("Passkey entfernt."),
  });

  return {
    passkeys,
    list: passkeys.data ?? [],
    name,
    setName,
    status,
    register,
    rename,
    revoke,
    busy: rename.isPending || revoke.isPending,
  };
}
