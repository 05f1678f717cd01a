// Timetables, their versions, entries and suspensions, and the CSV import and export.
import {
  EffectiveTimetable,
  Timetable,
  TimetableCsvPreview,
  TimetableDetail,
  TimetableEntry,
  TimetableSuggestions,
  TimetableSummary,
  TimetableSuspension,
  TimetableVersion,
} from "@pellora/contracts";

import {
  type CoreHttp,
  type Json,
  optionalEither,
  optionalRecord,
  requiredToken,
  type TokenArg,
  type TokenOptions,
  unwrapEnvelope,
  unwrapListEnvelope,
} from "./http";
import { buildQuery, seg } from "./query";

export const timetablesApi = (http: CoreHttp) => ({
  async listTimetables(filters: { userId: string; date?: string }) {
    const q = buildQuery([
      ["userId", filters.userId, true],
      ["date", filters.date],
    ]);
    return unwrapListEnvelope(TimetableSummary, await http.request(`/timetables${q}`));
  },

  async getTimetableSuggestions(options?: TokenOptions) {
    return unwrapEnvelope(
      TimetableSuggestions,
      await http.request("/timetables/suggestions", { headers: optionalRecord(options) }),
    );
  },

  async createTimetable(input: { personId: string; name: string; validFrom: string }, token: string) {
    return unwrapEnvelope(
      TimetableDetail,
      await http.request("/timetables", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  },

  async deleteTimetable(id: string, token: string): Promise<void> {
    await http.request(`/timetables/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) });
  },

  async updateTimetable(id: string, patch: { name?: string; active?: boolean }, token: string) {
    return unwrapEnvelope(
      Timetable,
      await http.request(`/timetables/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  },

  async getTimetable(id: string, date?: string, token?: TokenArg) {
    const q = buildQuery([["date", date]]);
    return unwrapEnvelope(
      TimetableDetail,
      await http.request(`/timetables/${seg(id)}${q}`, { headers: optionalEither(token) }),
    );
  },

  async listTimetableVersions(id: string, token?: TokenArg) {
    return unwrapListEnvelope(
      TimetableVersion,
      await http.request(`/timetables/${seg(id)}/versions`, { headers: optionalEither(token) }),
    );
  },

  async createTimetableVersion(id: string, validFrom: string, token: string) {
    return unwrapEnvelope(
      TimetableVersion,
      await http.request(`/timetables/${seg(id)}/versions`, {
        method: "POST",
        body: { validFrom },
        headers: requiredToken(token),
      }),
    );
  },

  async updateTimetableVersion(id: string, versionId: string, patch: { validTo?: string | null }, token: string) {
    return unwrapEnvelope(
      TimetableVersion,
      await http.request(`/timetables/${seg(id)}/versions/${seg(versionId)}`, {
        method: "PATCH",
        body: patch,
        headers: requiredToken(token),
      }),
    );
  },

  async copyTimetableVersion(id: string, input: { sourceVersionId: string; validFrom: string }, token: string) {
    return unwrapEnvelope(
      TimetableVersion,
      await http.request(`/timetables/${seg(id)}/versions/copy`, {
        method: "POST",
        body: input,
        headers: requiredToken(token),
      }),
    );
  },

  async createTimetableEntry(versionId: string, input: Json, token?: TokenArg) {
    return unwrapEnvelope(
      TimetableEntry,
      await http.request(`/timetable-versions/${seg(versionId)}/entries`, {
        method: "POST",
        body: input,
        headers: optionalEither(token),
      }),
    );
  },

  async updateTimetableEntry(id: string, patch: Json, token?: TokenArg) {
    return unwrapEnvelope(
      TimetableEntry,
      await http.request(`/timetable-entries/${seg(id)}`, {
        method: "PATCH",
        body: patch,
        headers: optionalEither(token),
      }),
    );
  },

  async deleteTimetableEntry(id: string, token?: TokenArg) {
    return unwrapEnvelope(
      TimetableEntry,
      await http.request(`/timetable-entries/${seg(id)}`, { method: "DELETE", headers: optionalEither(token) }),
    );
  },

  async getUserTimetable(id: string, date?: string, token?: TokenArg) {
    const q = buildQuery([["date", date]]);
    return unwrapEnvelope(
      EffectiveTimetable,
      await http.request(`/users/${seg(id)}/timetable${q}`, { headers: optionalEither(token) }),
    );
  },

  async createTimetableSuspension(id: string, input: { from: string; to: string; reason: string }, token: string) {
    return unwrapEnvelope(
      TimetableSuspension,
      await http.request(`/timetables/${seg(id)}/suspensions`, {
        method: "POST",
        body: input,
        headers: requiredToken(token),
      }),
    );
  },

  async listTimetableSuspensions(id: string, token?: TokenArg) {
    return unwrapListEnvelope(
      TimetableSuspension,
      await http.request(`/timetables/${seg(id)}/suspensions`, { headers: optionalEither(token) }),
    );
  },

  async previewTimetableCsv(csv: string, token: string) {
    return unwrapEnvelope(
      TimetableCsvPreview,
      await http.request("/timetables/csv/preview", { method: "POST", body: { csv }, headers: requiredToken(token) }),
    );
  },

  async importTimetableCsv(
    input: { timetableId?: string; personId?: string; name?: string; validFrom: string; csv: string },
    token: string,
  ) {
    return unwrapEnvelope(
      TimetableDetail,
      await http.request("/timetables/csv/import", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  },

  /** The CSV of one version as text; a failed status is a plain "PELLORA_API_<status>" error. */
  async exportTimetableCsv(id: string, versionId: string, token: string): Promise<string> {
    const q = buildQuery([["versionId", versionId, true]]);
    return http.fetchText(`/timetables/${seg(id)}/export.csv${q}`, requiredToken(token));
  },
});
