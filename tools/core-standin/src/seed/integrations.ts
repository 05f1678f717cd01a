// The demo family's external connections and the secrets the stand-in keeps for them. The
// secrets live apart from the records, so no answer can carry them by mistake. Each child has a
// library card and a canteen account; Mia's school timetable comes from WebUntis. The widgets of
// the demo boards name exactly these connections.
import type { Integration } from "@pellora/contracts";

import type { DemoMember } from "./people";

export interface IntegrationSecrets {
  password?: string;
  mobileKey?: string;
}

export interface DemoIntegrations {
  integrations: Integration[];
  /** By connection id; never sent to a page. */
  integrationSecrets: Record<string, IntegrationSecrets>;
}

/** The short name of a person in connection ids ("user-mia" → "mia"). */
const slugOf = (userId: string) => userId.replace(/^user-/, "");

/** The library card (LMSCloud connection) of a child. */
export const libraryConnectionId = (userId: string) => `integration-library-${slugOf(userId)}`;
/** The canteen account (PCA Kantine connection) of a child. */
export const canteenConnectionId = (userId: string) => `integration-canteen-${slugOf(userId)}`;
/** The WebUntis connection of Mia's school. */
export const WEBUNTIS_CONNECTION_ID = "integration-webuntis-mia";

export const LIBRARY_PORTAL_URL = "https://stadtbuecherei.example/";

/** The children whose cards and accounts the demo keeps: the first two. */
export const demoChildren = (members: readonly DemoMember[]) =>
  members
    .filter((m) => m.user.role === "CHILD")
    .slice(0, 2)
    .map((m) => m.user);

export function demoIntegrations(members: readonly DemoMember[], now: Date = new Date()): DemoIntegrations {
  const at = now.toISOString();
  const common = {
    status: "OK" as const,
    lastFetchedAt: at,
    lastError: null,
    widgetUsageCount: 0,
    createdAt: at,
    updatedAt: at,
  };
  const integrations: Integration[] = [];
  const integrationSecrets: Record<string, IntegrationSecrets> = {};
  demoChildren(members).forEach((child, i) => {
    const library = libraryConnectionId(child.id);
    integrations.push({
      ...common,
      id: library,
      type: "lmscloud",
      name: `Stadtbücherei ${child.displayName}`,
      portalUrl: LIBRARY_PORTAL_URL,
      login: `A12345${i + 6}`,
      hasPassword: true,
    });
    integrationSecrets[library] = { password: "demo-passwort" };
    const canteen = canteenConnectionId(child.id);
    integrations.push({
      ...common,
      id: canteen,
      type: "pca_kantine",
      name: `Mensa ${child.displayName}`,
      schoolNumber: "12345",
      portalUrl: null,
      clientId: 4711,
      username: child.displayName.toLocaleLowerCase("de-DE"),
      hasPassword: true,
    });
    integrationSecrets[canteen] = { password: "demo-passwort" };
  });
  if (members.some((m) => m.user.id === "user-mia")) {
    integrations.push({
      ...common,
      id: WEBUNTIS_CONNECTION_ID,
      type: "webuntis",
      name: "Stundenplan Mia",
      schoolUrl: "gymnasium-nord.webuntis.example",
      school: "gym-nord",
      username: "mia.beispiel",
      hasPassword: false,
      hasMobileKey: true,
      className: "5b",
    });
    integrationSecrets[WEBUNTIS_CONNECTION_ID] = { mobileKey: "demo-mobile-key" };
  }
  return { integrations, integrationSecrets };
}
