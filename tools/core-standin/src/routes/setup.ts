// Health and the family's first-run set-up.
import { FamilySetupRequest, FamilySetupResult, HealthStatus, SetupStatus, singleEnvelope } from "@pellora/contracts";

import { ApiFailure, type Route } from "../router";

/** What the set-up form is told for each field that does not fit. */
const FIELD_MESSAGES: Record<string, string> = {
  familyName: "Bitte gib einen Familiennamen mit 1 bis 120 Zeichen an.",
  parentDisplayName: "Bitte gib einen Namen für das Elternprofil mit 1 bis 80 Zeichen an.",
  parentPin: "Die Eltern-PIN muss aus 4 bis 8 Ziffern bestehen.",
  timezone: "Die Zeitzone fehlt.",
  locale: "Die Sprache fehlt.",
};

/** The set-up body, or a 400 whose message names the first field that does not fit. */
function parseSetup(body: unknown) {
  const result = FamilySetupRequest.safeParse(body);
  if (result.success) return result.data;
  const issues = result.error.issues.map((i) => ({ path: i.path.map(String).join("."), message: i.message }));
  // A failed check of its own carries its German message; the others get the field's.
  const [issue] = result.error.issues;
  const first =
    issue?.code === "custom" ? issue.message : (FIELD_MESSAGES[issues[0]?.path ?? ""] ?? "Die Anfrage ist ungültig.");
  throw new ApiFailure(400, "VALIDATION_ERROR", first, { issues });
}

export const setupRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/health$/,
    token: "none",
    schema: singleEnvelope(HealthStatus),
    handle: ({ state }) => ({
      data: {
        status: "READY",
        service: "pellora-server",
        database: { status: "OK", journalMode: "wal", foreignKeys: true, busyTimeout: 5000, migrationsOk: true },
        sync: { status: "OK", pendingSyncCount: 0, failedSyncCount: 0, connectivity: "ONLINE" },
        vision: state.visionStatus(),
        timestamp: new Date().toISOString(),
      },
    }),
  },
  {
    method: "GET",
    pattern: /^\/setup\/status$/,
    token: "none",
    schema: singleEnvelope(SetupStatus),
    handle: ({ state }) => ({
      data: state.data.hasFamily ? { hasFamily: true, family: state.data.family } : { hasFamily: false, family: null },
    }),
  },
  {
    // Only a core without a family takes this: the family and its first parent, who holds every right.
    method: "POST",
    pattern: /^\/setup\/family$/,
    token: "none",
    schema: singleEnvelope(FamilySetupResult),
    handle: ({ body, state }) => {
      const input = parseSetup(body);
      if (state.data.hasFamily) throw new ApiFailure(409, "FAMILY_EXISTS", "Die Familie ist bereits eingerichtet.");
      const family = { ...state.data.family, name: input.familyName, timezone: input.timezone, locale: input.locale };
      const parent = {
        id: "user-1",
        familyId: family.id,
        displayName: input.parentDisplayName,
        role: "PARENT" as const,
        avatar: null,
        color: null,
        theme: "SYSTEM" as const,
        backgroundColor: null,
        active: true,
        permissions: ["admin" as const],
        pinConfigured: true,
      };
      state.data.family = family;
      state.data.members.push({ user: parent, pin: input.parentPin, starTotal: 0 });
      state.data.hasFamily = true;
      state.uiEvents.publish("family.setup.completed", { familyId: family.id }, parent.id);
      return { data: { family, parent } };
    },
  },
];
