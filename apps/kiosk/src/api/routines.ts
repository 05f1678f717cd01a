// Routines and routine templates.
import { RoutineInstance, RoutineTemplate } from "@pellora/contracts";

import { type CoreHttp, dataListOnly, dataOnly, type Json, type OptionalToken } from "./http";
import { filterQuery, seg } from "./query";

export interface RoutineFilters {
  date?: string;
  assigneeId?: string;
}

export const routinesApi = (http: CoreHttp) => {
  const routine = dataOnly(RoutineInstance);
  const template = dataOnly(RoutineTemplate);
  const stepPath = (id: string, stepId: string) => `/routines/${seg(id)}/steps/${seg(stepId)}/complete`;
  return {
    listRoutines: async (filters: RoutineFilters = {}) =>
      http.get("/routines", dataListOnly(RoutineInstance), {
        query: filterQuery(filters, ["date", "assigneeId"]),
      }),

    completeRoutineStep: async (id: string, stepId: string, token?: OptionalToken) =>
      http.post(stepPath(id, stepId), routine, { optionalToken: token }),

    reopenRoutineStep: async (id: string, stepId: string, token?: OptionalToken) =>
      http.delete(stepPath(id, stepId), routine, { optionalToken: token }),

    verifyRoutine: async (id: string, userId: string, token: string) =>
      http.post(`/routines/${seg(id)}/verify`, routine, { body: { userId }, token }),

    listRoutineTemplates: async (token: string) =>
      http.get("/routine-templates", dataListOnly(RoutineTemplate), { token }),

    getRoutineTemplate: async (id: string, token: string) =>
      http.get(`/routine-templates/${seg(id)}`, template, { token }),

    createRoutineTemplate: async (input: Json, token: string) =>
      http.post("/routine-templates", template, { body: input, token }),

    updateRoutineTemplate: async (id: string, patch: Json, token: string) =>
      http.patch(`/routine-templates/${seg(id)}`, template, { body: patch, token }),

    deleteRoutineTemplate: async (id: string, token: string) =>
      http.delete(`/routine-templates/${seg(id)}`, template, { token }),
  };
};
