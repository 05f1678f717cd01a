// The connection pages by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../app/lazyPart";

const IntegrationsPage = lazyPart(() => import("./IntegrationsPage").then((m) => ({ default: m.IntegrationsPage })));
const IntegrationFormRoute = lazyPart(() =>
  import("./IntegrationFormRoute").then((m) => ({ default: m.IntegrationFormRoute })),
);

export const integrationPages: Record<string, ComponentType> = {
  integrations: IntegrationsPage,
  "integration-form-new": IntegrationFormRoute,
  "integration-form": IntegrationFormRoute,
};
