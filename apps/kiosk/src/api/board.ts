// The family and personal boards, their layouts and widgets. A widget whose content does not fit
// its type fails only itself (it is drawn as a widget that could not be loaded), not the board.
import { DashboardLayoutRead, FamilyDashboardRead, PersonalDashboardRead, WidgetCatalogItem } from "@pellora/contracts";

import { type CoreHttp, type Json, list, type OptionalToken, single } from "./http";
import { seg } from "./query";

export type DashboardScope = { type: "FAMILY" } | { type: "USER"; userId: string } | Json;

export const boardApi = (http: CoreHttp) => {
  const layout = single(DashboardLayoutRead);
  return {
    familyDashboard: async (token?: OptionalToken) =>
      http.get("/dashboard/family", single(FamilyDashboardRead), { optionalToken: token }),

    personalDashboard: async (userId: string, token?: OptionalToken) =>
      http.get(`/dashboard/users/${seg(userId)}`, single(PersonalDashboardRead), { optionalToken: token }),

    getWidgetCatalog: async (token?: OptionalToken) =>
      http.get("/widgets/catalog", list(WidgetCatalogItem), { optionalToken: token }),

    getDashboardLayout: async (scope: { type: string; userId?: string }, status = "PUBLISHED", token?: OptionalToken) =>
      http.get("/dashboard-layouts", layout, {
        query: [
          ["scopeType", scope.type, true],
          ["userId", scope.type === "USER" ? scope.userId : undefined],
          ["status", status || "PUBLISHED", true],
        ],
        optionalToken: token,
      }),

    startDashboardEdit: async (scope: DashboardScope, token?: OptionalToken) =>
      http.post("/dashboard-layouts/edit", layout, { body: scope, optionalToken: token }),

    addWidget: async (scope: DashboardScope, widget: Json, token?: OptionalToken) =>
      http.post("/dashboard-layouts/widgets", layout, { body: { scope, widget }, optionalToken: token }),

    updateWidget: async (
      id: string,
      patch: { title?: string; settings?: unknown; enabled?: boolean },
      token?: OptionalToken,
    ) => http.patch(`/widgets/${seg(id)}`, layout, { body: patch, optionalToken: token }),

    moveWidget: async (id: string, position: Json, token?: OptionalToken) =>
      http.put(`/widgets/${seg(id)}/position`, layout, { body: { position }, optionalToken: token }),

    deleteWidget: async (id: string, token?: OptionalToken) =>
      http.delete(`/widgets/${seg(id)}`, layout, { optionalToken: token }),

    publishDashboardLayout: async (scope: DashboardScope, token?: OptionalToken) =>
      http.post("/dashboard-layouts/publish", layout, { body: scope, optionalToken: token }),

    discardDashboardDraft: async (scope: DashboardScope, token?: OptionalToken) =>
      http.delete("/dashboard-layouts/draft", layout, { body: scope, optionalToken: token }),
  };
};
