// Renders a page inside a fresh query cache and a memory router, signed in as a test asks.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { createMemoryRouter, RouterProvider, useLocation } from "react-router";

import { useKioskSessionStore } from "../../src/features/auth/kioskSession";
import { usePermissionStore } from "../../src/features/auth/permissions";

/** Shows where the router went, for assertions. */
function Where() {
  const location = useLocation();
  return <p data-testid="where">{`${location.pathname}${location.search}`}</p>;
}

export function renderRoute(path: string, element: ReactElement, url: string, options: { state?: unknown } = {}) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  const router = createMemoryRouter(
    [
      { path, element },
      { path: "*", element: <Where /> },
    ],
    {
      initialEntries: [
        {
          pathname: url.split("?")[0]!,
          search: url.includes("?") ? `?${url.split("?")[1]}` : "",
          state: options.state,
        },
      ],
    },
  );
  const view = render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { ...view, router, queryClient };
}

/** Signs in as `userId` with `scope`, and gives the listed persons their permissions. */
export function signIn(
  userId: string | null,
  scope: "PARENT" | "SELF" | null,
  permissions: Record<string, string[]> = {},
) {
  useKioskSessionStore.getState().setSession(userId ? `token-${userId}` : null, userId, scope);
  usePermissionStore.setState({ userPermissions: permissions });
}
