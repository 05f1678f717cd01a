// The connection pages by their page key in the route table, each loaded on first use.
import { type ComponentType, lazy } from "react";

const IntegrationsPage = lazy(() => import("./IntegrationsPage").then((m) => ({ default: m.IntegrationsPage })));
const IntegrationFormRoute = lazy(() =>
  import("./IntegrationFormRoute").then((m) => ({ default: m.IntegrationFormRoute })),
);

export const integrationPages: Record<string, ComponentType> = {
  integrations: IntegrationsPage,
  "integration-form-new": IntegrationFormRoute,
  "integration-form": IntegrationFormRoute,
};
