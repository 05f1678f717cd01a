// External connections.
import { Integration, IntegrationDeleteResult, IntegrationTestResult, PcaKantineClientInfo } from "@pellora/contracts";

import { type CoreHttp, list, single } from "./http";
import { seg } from "./query";

export const integrationsApi = (http: CoreHttp) => ({
  listIntegrations: async (token: string) => http.get("/integrations", list(Integration), { token }),

  createIntegration: async (input: { type: string; config: unknown }, token: string) =>
    http.post("/integrations", single(Integration), { body: { type: input.type, config: input.config }, token }),

  updateIntegration: async (id: string, patch: { name?: string; config?: unknown }, token: string) =>
    http.patch(`/integrations/${seg(id)}`, single(Integration), { body: patch, token }),

  deleteIntegration: async (id: string, token: string) =>
    http.delete(`/integrations/${seg(id)}`, single(IntegrationDeleteResult), { token }),

  testIntegration: async (id: string, token: string) =>
    http.post(`/integrations/${seg(id)}/test`, single(IntegrationTestResult), { token }),

  resolvePcaKantineClientId: async (schoolNumber: string, token: string) =>
    http.post("/integrations/pca-kantine/client-id", single(PcaKantineClientInfo), { body: { schoolNumber }, token }),
});
