// The invisible part of the frame that listens to the core's UI event socket for the page's life.
import type { QueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { getCoreWsUrl } from "../../api/core";
import { createLiveEventHandler } from "./liveEventHandler";
import { acquirePageEventSocket } from "./pageEventSocket";

export interface LiveEventBridgeProps {
  queryClient: QueryClient;
  /** Starts one heart-rain burst. */
  onHeartRain(): void;
}

export function LiveEventBridge({ queryClient, onHeartRain }: LiveEventBridgeProps) {
  const heartRain = useRef(onHeartRain);
  useEffect(() => {
    heartRain.current = onHeartRain;
  }, [onHeartRain]);

  useEffect(() => {
    const handler = createLiveEventHandler({ queryClient, startHeartRain: () => heartRain.current() });
    return acquirePageEventSocket(getCoreWsUrl(), handler);
  }, [queryClient]);
  return null;
}
