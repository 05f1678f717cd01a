// The application: one query cache around a browser-history router at the configured base path.
// The routes are matched by the router's plain form: the pages load no data through it.
import { type QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useState } from "react";
import { BrowserRouter, useRoutes } from "react-router";

import { PageErrorBoundary } from "./PageError";
import { createAppQueryClient } from "./queryClient";
import { appRoutes } from "./routes";
import { getBasePath } from "./runtimeConfig";

export function App({ queryClient }: { queryClient?: QueryClient }) {
  const [client] = useState(() => queryClient ?? createAppQueryClient());
  return (
    <QueryClientProvider client={client}>
      <BrowserRouter basename={getBasePath() || "/"}>
        {/* The last resort, for a failure outside a page's own part. */}
        <PageErrorBoundary>
          <AppRoutes />
        </PageErrorBoundary>
      </BrowserRouter>
    </QueryClientProvider>
  );
}

function AppRoutes() {
  return useRoutes(appRoutes);
}
