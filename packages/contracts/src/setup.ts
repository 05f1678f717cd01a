// Records of the core's health, set-up status and family set-up.
import { z } from "zod/mini";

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
  vision: z.optional(VisionHealth),
  timestamp: z.string(),
});
export type HealthStatus = z.infer<typeof HealthStatus>;

export const SetupStatus = z.object({
  hasFamily: z.boolean(),
  family: z.nullable(Family),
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
  timezone: z._default(
    z.string().check(z.minLength(1), z.maxLength(64), z.refine(isKnownTimeZone, "Diese Zeitzone ist unbekannt.")),
    "Europe/Berlin",
  ),
  locale: z._default(
    z.string().check(z.minLength(1), z.maxLength(35), z.refine(isLanguageTag, "Diese Sprache ist unbekannt.")),
    "de-DE",
  ),
});
export type FamilySetupRequest = z.input<typeof FamilySetupRequest>;

export const FamilySetupResult = z.object({ family: Family, parent: User });
export type FamilySetupResult = z.infer<typeof FamilySetupResult>;
