// The core's health, asked every second until it answers and again after each later failure, and
// the moment the core is back after it was unreachable.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "../auth";
import { describeConnectivity } from "./homeRules";

export const HEALTH_POLL_MS = 1000;

export function useHealth() {
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: queryKeys.health(),
    queryFn: () => coreApi.health(),
    retry: false,
    staleTime: 0,
    refetchInterval: (q) => (q.state.status === "success" ? false : HEALTH_POLL_MS),
  });

  // A healthy core is not polled; when the event socket drops, the health is asked at once, so a
  // core that went away shows as such and is polled until it is back.
  const socket = useKioskSessionStore((s) => s.eventSocketStatus);
  const previous = useRef(socket);
  useEffect(() => {
    if (previous.current === "open" && socket === "closed")
      void queryClient.invalidateQueries({ queryKey: queryKeys.health() });
    previous.current = socket;
  }, [socket, queryClient]);

  const health = query.data?.data;
  const failed = query.isError;
  return {
    health,
    failed,
    /** True once the latest answer is a success. */
    ok: query.isSuccess,
    text: describeConnectivity(health?.sync.connectivity, health?.sync.pendingSyncCount, failed),
    online: !failed && health?.sync.connectivity === "ONLINE",
  };
}

/**
 * Calls `onBack` each time the health answers again after having failed. `failure` marks the
 * latest failure of what the page waits for (0: nothing failed): each new one has the health asked
 * at once, since a healthy core is not polled. Without that, a core that went away after the last
 * health answer (a tap during an outage) would never be seen failing, so never seen coming back.
 */
export function useOnCoreBack(health: { failed: boolean; ok: boolean }, onBack: () => void, failure = 0): void {
  const queryClient = useQueryClient();
  const callback = useRef(onBack);
  useEffect(() => {
    callback.current = onBack;
  });
  useEffect(() => {
    if (failure !== 0) void queryClient.invalidateQueries({ queryKey: queryKeys.health() });
  }, [failure, queryClient]);
  const wasDown = useRef(false);
  useEffect(() => {
    if (health.failed) wasDown.current = true;
    else if (health.ok && wasDown.current) {
      wasDown.current = false;
      callback.current();
    }
  }, [health.failed, health.ok]);
}
