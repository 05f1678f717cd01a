// Tells the core which route the page shows: at the first render and on every change of
// path or query string (not of the fragment alone). Failures are dropped.
import { useEffect, useRef } from "react";
import { useLocation } from "react-router";

import { coreApi } from "../api/core";

export function KioskRouteReporter() {
  const { pathname, search } = useLocation();
  const lastReported = useRef<string | null>(null);
  useEffect(() => {
    const route = pathname + search;
    if (lastReported.current === route) return;
    lastReported.current = route;
    coreApi.setKioskRoute(route).catch(() => undefined);
  }, [pathname, search]);
  return null;
}
