// Records of the core's health, set-up status and family set-up.
import { z } from "zod";

import { Pin } from "./blocks";
import { Family, User } from "./people";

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
  vision: z
    .object({
      serviceConnected: z.boolean(),
      status: z.enum(["READY", "DEGRADED", "ERROR", "UNKNOWN"]),
      mode: z.enum(["OFF", "MOTION_ONLY", "IDENTIFICATION", "ENROLLMENT"]),
      cameraConnected: z.boolean(),
      lastSeenAt: z.string().nullable(),
    })
    .optional(),
  timestamp: z.string(),
});
export type HealthStatus = z.infer<typeof HealthStatus>;

export const SetupStatus = z.object({
  hasFamily: z.boolean(),
  family: Family.nullable(),
});
export type SetupStatus = z.infer<typeof SetupStatus>;

export const FamilySetupRequest = z.object({
  familyName: z.string().trim().min(1).max(120),
  parentDisplayName: z.string().trim().min(1).max(80),
  parentPin: Pin,
  timezone: z.string().min(1).default("Europe/Berlin"),
  locale: z.string().min(1).default("de-DE"),
});
export type FamilySetupRequest = z.input<typeof FamilySetupRequest>;

export const FamilySetupResult = z.object({ family: Family, parent: User });
export type FamilySetupResult = z.infer<typeof FamilySetupResult>;
