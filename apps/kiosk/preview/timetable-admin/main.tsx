// The app's pages against a running core, signed in with a PIN before the first page: a harness
// for the browser tests of the timetable pages until the kiosk's own sign-in is there. Query:
// core (the core's address), user and pin (who signs in), path (the first page).
import "./preview.css";

import { QueryClientProvider } from "@tanstack/react-query";
import { createRoot } from "react-dom/client";
import { createMemoryRouter, RouterProvider } from "react-router";

import { createAppQueryClient } from "../../src/app/queryClient";
import { appRoutes } from "../../src/app/routes";
import { applyRuntimeConfig, coreApi } from "../../src/app/runtimeConfig";
import { useKioskSessionStore } from "../../src/features/auth/kioskSession";

const params = new URLSearchParams(location.search);
const core = params.get("core") ?? "http://127.0.0.1:4317";

async function start() {
  applyRuntimeConfig({ coreHttpUrl: `${core}/api/v1`, coreWsUrl: `${core.replace(/^http/, "ws")}/ws` });
  const login = await coreApi.loginParent({
    userId: params.get("user") ?? "user-anna",
    pin: params.get("pin") ?? "1234",
  });
  if (!login.authenticated) throw new Error("sign-in refused");
  useKioskSessionStore.getState().setSession(login.sessionToken, login.userId, login.scope);
  const router = createMemoryRouter(appRoutes, { initialEntries: [params.get("path") ?? "/parent/timetables"] });
  createRoot(document.getElementById("root")!).render(
    <QueryClientProvider client={createAppQueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
}

void start();
