// Health check and the family's first set-up.
import {
  type ApiEnvelope,
  type FamilySetupRequest,
  FamilySetupResult,
  HealthStatus,
  SetupStatus,
  singleEnvelope,
} from "@pellora/contracts";

import { checkRecord, type CoreHttp, unwrapEnvelope } from "./http";

export const setupApi = (http: CoreHttp) => ({
  /** Health check without any header; a failed status is a plain error that never ends a session. */
  async health(): Promise<ApiEnvelope<HealthStatus>> {
    return checkRecord(singleEnvelope(HealthStatus), JSON.parse(await http.fetchText("/health")));
  },

  async setupStatus() {
    return unwrapEnvelope(SetupStatus, await http.request("/setup/status"));
  },

  async createFamilySetup(input: FamilySetupRequest) {
    return unwrapEnvelope(FamilySetupResult, await http.request("/setup/family", { method: "POST", body: input }));
  },
});
