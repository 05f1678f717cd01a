// Records of the core's health, set-up status and family set-up.
import { z } from "zod";

import { Pin, plainName } from "./blocks";
import { isKnownTimeZone } from "./dateKeys";
import { Family, User } from "./people";
import { VisionHealth } from "./vision";

export const HealthStatus = z.object({
  status: z.enum(["STARTING", "READY", "DEGRADED", "UNHEALTHY"]),
  service: z.literal("pellora-server"),
  database: z.object({
    status: z.enum(["OK", "ERROR"]),
    journalMode: z.string(),
    foreignKeys: z.boolean(),
    busyTimeout: z.number(),
    migrationsOk: z.boolean(),
  }),
  sync: z.object({
    status: z.enum(["OK", "DEGRADED"]),
    pendingSyncCount: z.number(),
    failedSyncCount: z.number(),
    connectivity: z.enum(["ONLINE", "OFFLINE", "DEGRADED"]),
  }),
  vision: VisionHealth.optional(),
  timestamp: z.string(),
});
export type HealthStatus = z.infer<typeof HealthStatus>;

export const SetupStatus = z.object({
  hasFamily: z.boolean(),
  family: Family.nullable(),
});
export type SetupStatus = z.infer<typeof SetupStatus>;

/** True for a well-formed language tag ("de-DE"). */
export function isLanguageTag(tag: string): boolean {
  try {
    return Intl.getCanonicalLocales(tag).length === 1;
  } catch {
    return false;
  }
}

export const FamilySetupRequest = z.object({
  familyName: plainName(1, 120),
  parentDisplayName: plainName(1, 80),
  parentPin: Pin,
  timezone: z.string().min(1).max(64).refine(isKnownTimeZone, "Diese Zeitzone ist unbekannt.").default("Europe/Berlin"),
  locale: z.string().min(1).max(35).refine(isLanguageTag, "Diese Sprache ist unbekannt.").default("de-DE"),
});
export type FamilySetupRequest = z.input<typeof FamilySetupRequest>;

export const FamilySetupResult = z.object({ family: Family, parent: User });
export type FamilySetupResult = z.infer<typeof FamilySetupResult>;
