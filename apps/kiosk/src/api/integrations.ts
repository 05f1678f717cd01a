// External connections.
import { Integration, IntegrationDeleteResult, IntegrationTestResult, PcaKantineClientInfo } from "@pellora/contracts";

import { type CoreHttp, requiredToken, unwrapEnvelope, unwrapListEnvelope } from "./http";
import { seg } from "./query";

export const integrationsApi = (http: CoreHttp) => ({
  async listIntegrations(token: string) {
    return unwrapListEnvelope(Integration, await http.request("/integrations", { headers: requiredToken(token) }));
  },

  async createIntegration(input: { type: string; config: unknown }, token: string) {
    return unwrapEnvelope(
      Integration,
      await http.request("/integrations", {
        method: "POST",
        body: { type: input.type, config: input.config },
        headers: requiredToken(token),
      }),
    );
  },

  async updateIntegration(id: string, patch: { name?: string; config?: unknown }, token: string) {
    return unwrapEnvelope(
      Integration,
      await http.request(`/integrations/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  },

  async deleteIntegration(id: string, token: string) {
    return unwrapEnvelope(
      IntegrationDeleteResult,
      await http.request(`/integrations/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  },

  async testIntegration(id: string, token: string) {
    return unwrapEnvelope(
      IntegrationTestResult,
      await http.request(`/integrations/${seg(id)}/test`, { method: "POST", headers: requiredToken(token) }),
    );
  },

  async resolvePcaKantineClientId(schoolNumber: string, token: string) {
    return unwrapEnvelope(
      PcaKantineClientInfo,
      await http.request("/integrations/pca-kantine/client-id", {
        method: "POST",
        body: { schoolNumber },
        headers: requiredToken(token),
      }),
    );
  },
});
