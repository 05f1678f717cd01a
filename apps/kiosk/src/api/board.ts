// The family and personal boards, their layouts and widgets.
import { DashboardLayout, FamilyDashboard, PersonalDashboard, WidgetCatalogItem } from "@pellora/contracts";

import {
  type CoreHttp,
  type Json,
  optionalEither,
  optionalRecord,
  type TokenArg,
  type TokenOptions,
  unwrapEnvelope,
  unwrapListEnvelope,
} from "./http";
import { buildQuery, seg } from "./query";

export type DashboardScope = { type: "FAMILY" } | { type: "USER"; userId: string } | Json;

export const boardApi = (http: CoreHttp) => ({
  async familyDashboard(token?: TokenArg) {
    return unwrapEnvelope(FamilyDashboard, await http.request("/dashboard/family", { headers: optionalEither(token) }));
  },

  async personalDashboard(userId: string, token?: TokenArg) {
    return unwrapEnvelope(
      PersonalDashboard,
      await http.request(`/dashboard/users/${seg(userId)}`, { headers: optionalEither(token) }),
    );
  },

  async getWidgetCatalog(token?: TokenArg) {
    return unwrapListEnvelope(
      WidgetCatalogItem,
      await http.request("/widgets/catalog", { headers: optionalEither(token) }),
    );
  },

  async getDashboardLayout(scope: { type: string; userId?: string }, status = "PUBLISHED", token?: TokenArg) {
    const q = buildQuery([
      ["scopeType", scope.type, true],
      ["userId", scope.type === "USER" ? scope.userId : undefined],
      ["status", status || "PUBLISHED", true],
    ]);
    return unwrapEnvelope(
      DashboardLayout,
      await http.request(`/dashboard-layouts${q}`, { headers: optionalEither(token) }),
    );
  },

  async startDashboardEdit(scope: DashboardScope, token?: TokenArg) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request("/dashboard-layouts/edit", { method: "POST", body: scope, headers: optionalEither(token) }),
    );
  },

  async addWidget(scope: DashboardScope, widget: Json, token?: TokenArg) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request("/dashboard-layouts/widgets", {
        method: "POST",
        body: { scope, widget },
        headers: optionalEither(token),
      }),
    );
  },

  async updateWidget(
    id: string,
    patch: { title?: string; settings?: unknown; enabled?: boolean },
    options?: TokenOptions,
  ) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request(`/widgets/${seg(id)}`, { method: "PATCH", body: patch, headers: optionalRecord(options) }),
    );
  },

  async moveWidget(id: string, position: Json, options?: TokenOptions) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request(`/widgets/${seg(id)}/position`, {
        method: "PUT",
        body: { position },
        headers: optionalRecord(options),
      }),
    );
  },

  async deleteWidget(id: string, options?: TokenOptions) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request(`/widgets/${seg(id)}`, { method: "DELETE", headers: optionalRecord(options) }),
    );
  },

  async publishDashboardLayout(scope: DashboardScope, token?: TokenArg) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request("/dashboard-layouts/publish", { method: "POST", body: scope, headers: optionalEither(token) }),
    );
  },

  async discardDashboardDraft(scope: DashboardScope, token?: TokenArg) {
    return unwrapEnvelope(
      DashboardLayout,
      await http.request("/dashboard-layouts/draft", { method: "DELETE", body: scope, headers: optionalEither(token) }),
    );
  },
});
