// One attempt at connecting a Google account on the calendar form: the sign-in address, the
// polled outcome, the pasted-code fallback and the account's calendars.
import type { GoogleCalendarCandidate } from "@pellora/contracts";
import { useMutation } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";

import { coreApi } from "../../../api/core";
import { coreErrorText } from "../../../api/errors";
import { googleRedirectUri, openExternalUrl } from "./googleLinks";
import { useOAuthStatus } from "./useOAuthStatus";

/**
 * One attempt at connecting a Google account on the form page: the sign-in address, the polled
 * outcome, the pasted-code fallback and the account's calendars. `onChosen` gets each chosen
 * candidate (the first one once connected).
 */
export function useGoogleConnection(token: string, onChosen: (candidate: GoogleCalendarCandidate) => void) {
  const [redirectUri, setRedirectUri] = useState(() => googleRedirectUri());
  const [authUrl, setAuthUrl] = useState("");
  const [oauthState, setOauthState] = useState("");
  const [code, setCode] = useState("");
  const [accountId, setAccountId] = useState("");
  const [candidates, setCandidates] = useState<GoogleCalendarCandidate[]>([]);
  const [selectedId, setSelectedId] = useState("");
  const [failure, setFailure] = useState<{ detail: string | null } | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const applyCandidates = (account: string, list: GoogleCalendarCandidate[]) => {
    if (!mounted.current) return;
    setAccountId(account);
    setCandidates(list);
    setSelectedId(list[0]?.id ?? "");
    if (list[0]) onChosen(list[0]);
  };

  const urlRequest = useMutation({
    mutationFn: () => coreApi.googleCalendarAuthUrl({ redirectUri }, token),
    onMutate: () => setFailure(null),
    onSuccess: (answer) => {
      setAuthUrl(answer.authUrl);
      setOauthState(answer.state);
      setRedirectUri(answer.redirectUri);
    },
    onError: (e) => setFailure({ detail: coreErrorText(e, "") || null }),
  });
  const connect = useMutation({
    mutationFn: () =>
      coreApi.connectGoogleCalendar({ code, redirectUri, ...(oauthState ? { state: oauthState } : {}) }, token),
    onMutate: () => setFailure(null),
    onSuccess: async (answer) => {
      const list = await coreApi.listGoogleCalendars(answer.accountId, token).catch(() => []);
      applyCandidates(answer.accountId, list);
    },
    onError: (e) => setFailure({ detail: coreErrorText(e, "") || null }),
  });

  const status = useOAuthStatus(
    "google-calendar-oauth-status",
    oauthState || null,
    token,
    accountId === "",
    (answer) => {
      const account = answer.account?.accountId;
      if (answer.status !== "COMPLETED" || !account) return;
      // When the calendars cannot be fetched the panel keeps waiting.
      coreApi
        .listGoogleCalendars(account, token)
        .then((list) => applyCandidates(account, list))
        .catch(() => undefined);
    },
  );
  const last = status.data;
  const statusFailed = last !== undefined && (last.status === "FAILED" || last.status === "EXPIRED");
  const errorShown = failure !== null || statusFailed;
  const errorDetail = failure?.detail ?? (statusFailed ? (last?.error ?? null) : null);

  return {
    redirectUri,
    authUrl,
    oauthState,
    code,
    accountId,
    candidates,
    selectedId,
    isLoadingUrl: urlRequest.isPending,
    isConnecting: connect.isPending,
    errorShown,
    errorDetail,
    createAuthUrl: () => urlRequest.mutate(),
    openAuthUrl: () => {
      openExternalUrl(authUrl).catch((e: unknown) => setFailure({ detail: coreErrorText(e, "") || null }));
    },
    setCode,
    connectByCode: () => connect.mutate(),
    choose: (id: string) => {
      setSelectedId(id);
      const candidate = candidates.find((c) => c.id === id);
      if (candidate) onChosen(candidate);
    },
    fail: (detail: string) => setFailure({ detail: detail || null }),
  };
}
