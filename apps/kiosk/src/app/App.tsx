// The application: one query cache around a browser-history router at the configured base path.
import { type QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useState } from "react";
import { createBrowserRouter, RouterProvider } from "react-router";

import { SignInProvider } from "../features/auth/SignInProvider";
import { createAppQueryClient } from "./queryClient";
import { appRoutes } from "./routes";
import { getBasePath } from "./runtimeConfig";

export function App({ queryClient }: { queryClient?: QueryClient }) {
  const [client] = useState(() => queryClient ?? createAppQueryClient());
  const [router] = useState(() => createBrowserRouter(appRoutes, { basename: getBasePath() || "/" }));
  return (
    <QueryClientProvider client={client}>
      <SignInProvider>
        <RouterProvider router={router} />
      </SignInProvider>
    </QueryClientProvider>
  );
}
