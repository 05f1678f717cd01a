// Each kind of connection's form, loaded on first use.
import type { IntegrationType } from "@pellora/contracts";
import { type ComponentType, lazy } from "react";

import type { IntegrationFormProps } from "./integrationTypes";

export const integrationForms: Record<IntegrationType, ComponentType<IntegrationFormProps>> = {
  webuntis: lazy(() =>
    import("./WebuntisIntegrationFormPage").then((m) => ({ default: m.WebuntisIntegrationFormPage })),
  ),
  lmscloud: lazy(() =>
    import("./LmscloudIntegrationFormPage").then((m) => ({ default: m.LmscloudIntegrationFormPage })),
  ),
  pca_kantine: lazy(() =>
    import("./PcaKantineIntegrationFormPage").then((m) => ({ default: m.PcaKantineIntegrationFormPage })),
  ),
};
