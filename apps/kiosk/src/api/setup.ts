// Health check and the family's first set-up.
import {
  type ApiEnvelope,
  type FamilySetupRequest,
  FamilySetupResult,
  HealthStatus,
  SetupStatus,
  singleEnvelope,
} from "@pellora/contracts";

import { checkRecord, type CoreHttp, single } from "./http";

export const setupApi = (http: CoreHttp) => ({
  /** Health check without any header; a failed status is a plain error that never ends a session. */
  async health(): Promise<ApiEnvelope<HealthStatus>> {
    return checkRecord(singleEnvelope(HealthStatus), JSON.parse(await http.fetchText("/health")));
  },

  setupStatus: async () => http.get("/setup/status", single(SetupStatus)),

  createFamilySetup: async (input: FamilySetupRequest) =>
    http.post("/setup/family", single(FamilySetupResult), { body: input }),
});
