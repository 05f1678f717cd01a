// Health and the family's set-up.
import { FamilySetupRequest, HealthStatus, SetupStatus, singleEnvelope } from "@pellora/contracts";
import { z } from "zod";

import { ApiFailure, parseBody, type Route } from "../router";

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
    handle: ({ state }) => ({ data: { hasFamily: true, family: state.data.family } }),
  },
  {
    method: "POST",
    pattern: /^\/setup\/family$/,
    token: "none",
    schema: singleEnvelope(z.never()),
    handle: ({ body }) => {
      parseBody(FamilySetupRequest, body);
      throw new ApiFailure(409, "FAMILY_EXISTS", "Die Familie ist bereits eingerichtet.");
    },
  },
];
