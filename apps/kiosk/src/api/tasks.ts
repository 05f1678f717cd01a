// Tasks and task templates.
import { Task, TaskTemplate, type TaskTemplateInput } from "@pellora/contracts";

import { type CoreHttp, dataListOnly, dataOnly, type Json, type OptionalToken } from "./http";
import { filterQuery, seg } from "./query";

export interface TaskFilters {
  status?: string;
  date?: string;
  assigneeId?: string;
  visibleAt?: Date;
}

export const tasksApi = (http: CoreHttp) => {
  const task = dataOnly(Task);
  const template = dataOnly(TaskTemplate);
  return {
    listTasks: async (filters: TaskFilters = {}) =>
      http.get("/tasks", dataListOnly(Task), {
        query: filterQuery(filters, ["status", "date", "assigneeId", "visibleAt"]),
      }),

    listTaskTemplates: async (token: string) => http.get("/task-templates", dataListOnly(TaskTemplate), { token }),

    createTaskTemplate: async (input: TaskTemplateInput, token: string) =>
      http.post("/task-templates", template, { body: input, token }),

    updateTaskTemplate: async (id: string, input: TaskTemplateInput, token: string) =>
      http.patch(`/task-templates/${seg(id)}`, template, { body: input, token }),

    getTask: async (id: string) => http.get(`/tasks/${seg(id)}`, task),

    createTask: async (input: Json, token?: OptionalToken) =>
      http.post("/tasks", task, { body: input, optionalToken: token }),

    completeTask: async (id: string, token?: OptionalToken) =>
      http.post(`/tasks/${seg(id)}/complete`, task, { optionalToken: token }),

    reopenTaskCompletion: async (id: string, token?: OptionalToken) =>
      http.delete(`/tasks/${seg(id)}/complete`, task, { optionalToken: token }),

    claimTask: async (id: string, token?: OptionalToken) =>
      http.post(`/tasks/${seg(id)}/claim`, task, { optionalToken: token }),

    verifyTask: async (id: string, stars?: number, token?: OptionalToken) =>
      http.post(`/tasks/${seg(id)}/verify`, task, { body: stars === undefined ? {} : { stars }, optionalToken: token }),

    updateTask: async (id: string, patch: Json, token: string) =>
      http.patch(`/tasks/${seg(id)}`, task, { body: patch, token }),

    deleteTask: async (id: string, token: string) => http.delete(`/tasks/${seg(id)}`, task, { token }),
  };
};
