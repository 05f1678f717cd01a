// Routines and routine templates.
import { RoutineInstance, RoutineTemplate } from "@pellora/contracts";

import { checkData, checkDataList, type CoreHttp, type Json, optionalText, requiredToken } from "./http";
import { buildQuery, seg } from "./query";

export interface RoutineFilters {
  date?: string;
  assigneeId?: string;
}

export const routinesApi = (http: CoreHttp) => ({
  async listRoutines(filters: RoutineFilters = {}) {
    const q = buildQuery([
      ["date", filters.date],
      ["assigneeId", filters.assigneeId],
    ]);
    return checkDataList(RoutineInstance, await http.request(`/routines${q}`));
  },

  async completeRoutineStep(id: string, stepId: string, token?: string | null) {
    return checkData(
      RoutineInstance,
      await http.request(`/routines/${seg(id)}/steps/${seg(stepId)}/complete`, {
        method: "POST",
        headers: optionalText(token),
      }),
    );
  },

  async reopenRoutineStep(id: string, stepId: string, token?: string | null) {
    return checkData(
      RoutineInstance,
      await http.request(`/routines/${seg(id)}/steps/${seg(stepId)}/complete`, {
        method: "DELETE",
        headers: optionalText(token),
      }),
    );
  },

  async verifyRoutine(id: string, userId: string, token: string) {
    return checkData(
      RoutineInstance,
      await http.request(`/routines/${seg(id)}/verify`, {
        method: "POST",
        body: { userId },
        headers: requiredToken(token),
      }),
    );
  },

  async listRoutineTemplates(token: string) {
    return checkDataList(RoutineTemplate, await http.request("/routine-templates", { headers: requiredToken(token) }));
  },

  async getRoutineTemplate(id: string, token: string) {
    return checkData(
      RoutineTemplate,
      await http.request(`/routine-templates/${seg(id)}`, { headers: requiredToken(token) }),
    );
  },

  async createRoutineTemplate(input: Json, token: string) {
    return checkData(
      RoutineTemplate,
      await http.request("/routine-templates", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  },

  async updateRoutineTemplate(id: string, patch: Json, token: string) {
    return checkData(
      RoutineTemplate,
      await http.request(`/routine-templates/${seg(id)}`, {
        method: "PATCH",
        body: patch,
        headers: requiredToken(token),
      }),
    );
  },

  async deleteRoutineTemplate(id: string, token: string) {
    return checkData(
      RoutineTemplate,
      await http.request(`/routine-templates/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  },
});
