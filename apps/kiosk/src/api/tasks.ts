// Tasks and task templates.
import { Task, TaskTemplate, type TaskTemplateInput } from "@pellora/contracts";

import {
  checkData,
  checkDataList,
  type CoreHttp,
  type Json,
  optionalRecord,
  optionalText,
  requiredToken,
  type TokenOptions,
} from "./http";
import { buildQuery, seg } from "./query";

export interface TaskFilters {
  status?: string;
  date?: string;
  assigneeId?: string;
  visibleAt?: Date;
}

export const tasksApi = (http: CoreHttp) => ({
  async listTasks(filters: TaskFilters = {}) {
    const q = buildQuery([
      ["status", filters.status],
      ["date", filters.date],
      ["assigneeId", filters.assigneeId],
      ["visibleAt", filters.visibleAt],
    ]);
    return checkDataList(Task, await http.request(`/tasks${q}`));
  },

  async listTaskTemplates(token: string) {
    return checkDataList(TaskTemplate, await http.request("/task-templates", { headers: requiredToken(token) }));
  },

  async createTaskTemplate(input: TaskTemplateInput, token: string) {
    return checkData(
      TaskTemplate,
      await http.request("/task-templates", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  },

  async updateTaskTemplate(id: string, input: TaskTemplateInput, token: string) {
    return checkData(
      TaskTemplate,
      await http.request(`/task-templates/${seg(id)}`, { method: "PATCH", body: input, headers: requiredToken(token) }),
    );
  },

  async getTask(id: string) {
    return checkData(Task, await http.request(`/tasks/${seg(id)}`));
  },

  async createTask(input: Json, options?: TokenOptions) {
    return checkData(
      Task,
      await http.request("/tasks", { method: "POST", body: input, headers: optionalRecord(options) }),
    );
  },

  async completeTask(id: string, token?: string | null) {
    return checkData(
      Task,
      await http.request(`/tasks/${seg(id)}/complete`, { method: "POST", headers: optionalText(token) }),
    );
  },

  async reopenTaskCompletion(id: string, token?: string | null) {
    return checkData(
      Task,
      await http.request(`/tasks/${seg(id)}/complete`, { method: "DELETE", headers: optionalText(token) }),
    );
  },

  async claimTask(id: string, token?: string | null) {
    return checkData(
      Task,
      await http.request(`/tasks/${seg(id)}/claim`, { method: "POST", headers: optionalText(token) }),
    );
  },

  async verifyTask(id: string, stars?: number, token?: string | null) {
    const body: Json = stars === undefined ? {} : { stars };
    return checkData(
      Task,
      await http.request(`/tasks/${seg(id)}/verify`, { method: "POST", body, headers: optionalText(token) }),
    );
  },

  async updateTask(id: string, patch: Json, token: string) {
    return checkData(
      Task,
      await http.request(`/tasks/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  },

  async deleteTask(id: string, token: string) {
    return checkData(
      Task,
      await http.request(`/tasks/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  },
});
