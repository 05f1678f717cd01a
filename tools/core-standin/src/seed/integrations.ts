// The demo family's external connections and the secrets the stand-in keeps for them. The
// secrets live apart from the records, so no answer can carry them by mistake.
import type { Integration } from "@pellora/contracts";

export interface IntegrationSecrets {
  password?: string;
  mobileKey?: string;
}

export interface DemoIntegrations {
  integrations: Integration[];
  /** By connection id; never sent to a page. */
  integrationSecrets: Record<string, IntegrationSecrets>;
}

export function demoIntegrations(now: Date = new Date()): DemoIntegrations {
  const at = now.toISOString();
  const common = {
    status: "OK" as const,
    lastFetchedAt: at,
    lastError: null,
    widgetUsageCount: 0,
    createdAt: at,
    updatedAt: at,
  };
  return {
    integrations: [
      {
        ...common,
        id: "integration-library",
        type: "lmscloud",
        name: "Stadtbücherei",
        portalUrl: "https://buecherei.example.org",
        login: "A123456",
        hasPassword: true,
      },
    ],
    integrationSecrets: { "integration-library": { password: "demo-passwort" } },
  };
}
