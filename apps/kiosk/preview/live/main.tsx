// A page with the frame's live-event bridge and heart rain over one query per live-refresh key
// group, each counting its fetches: for the browser test of the live refresh and the live-event
// benchmarks. Query: http (the core's API address), ws (its UI socket address).
import "../../src/index.css";

import { QueryClientProvider, useQuery } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { createAppQueryClient } from "../../src/app/queryClient";
import { applyRuntimeConfig } from "../../src/app/runtimeConfig";
import { useKioskSessionStore } from "../../src/features/auth/kioskSession";
import { HeartRainOverlay } from "../../src/features/live/HeartRainOverlay";
import { LiveEventBridge } from "../../src/features/live/LiveEventBridge";
import { REOPEN_REFRESH_KEYS } from "../../src/features/live/liveRefresh";
import { useHeartRain } from "../../src/features/live/useHeartRain";

const params = new URLSearchParams(location.search);
applyRuntimeConfig({ coreHttpUrl: params.get("http") ?? "", coreWsUrl: params.get("ws") ?? "" });

declare global {
  interface Window {
    /** Fetches per key group since the page loaded. */
    __liveFetches: Record<string, number>;
  }
}
window.__liveFetches = Object.fromEntries(REOPEN_REFRESH_KEYS.map((k) => [k, 0]));

function KeyGroup({ name }: { name: string }) {
  const query = useQuery({
    queryKey: [name, "probe"],
    queryFn: async () => {
      window.__liveFetches[name] = (window.__liveFetches[name] ?? 0) + 1;
      return window.__liveFetches[name];
    },
  });
  return (
    <li
      data-testid={`live-fetches-${name}`}
      data-fetches={query.data ?? 0}
      className="flex justify-between rounded-2xl bg-white px-4 py-3 shadow-sm"
    >
      <span className="font-semibold">{name}</span>
      <span>{query.data ?? 0}× geladen</span>
    </li>
  );
}

function SocketLine() {
  const status = useKioskSessionStore((s) => s.eventSocketStatus);
  const last = useKioskSessionStore((s) => s.lastUiEventName);
  return (
    <p data-testid="live-socket" data-status={status} className="text-slate-600">
      Socket: {status} · letztes Ereignis: {last ?? "–"}
    </p>
  );
}

const queryClient = createAppQueryClient(() => undefined);

function Page() {
  const { bursts, startHeartRain } = useHeartRain();
  return (
    <main className="mx-auto flex max-w-xl flex-col gap-4 p-8">
      <h1 className="text-2xl font-bold">Live-Ereignisse</h1>
      <SocketLine />
      <ul className="flex flex-col gap-2">
        {REOPEN_REFRESH_KEYS.map((k) => (
          <KeyGroup key={k} name={k} />
        ))}
      </ul>
      <LiveEventBridge queryClient={queryClient} onHeartRain={startHeartRain} />
      <HeartRainOverlay bursts={bursts} />
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <Page />
    </QueryClientProvider>
  </StrictMode>,
);
