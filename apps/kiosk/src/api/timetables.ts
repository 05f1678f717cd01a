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

import { type CoreHttp, type Json, list, noAnswer, type OptionalToken, sessionHeader, single } from "./http";
import { buildQuery, seg } from "./query";

export const timetablesApi = (http: CoreHttp) => {
  const detail = single(TimetableDetail);
  const version = single(TimetableVersion);
  const entry = single(TimetableEntry);
  const suspension = single(TimetableSuspension);
  return {
    listTimetables: async (filters: { userId: string; date?: string }) =>
      http.get("/timetables", list(TimetableSummary), {
        query: [
          ["userId", filters.userId, true],
          ["date", filters.date],
        ],
      }),

    getTimetableSuggestions: async (token?: OptionalToken) =>
      http.get("/timetables/suggestions", single(TimetableSuggestions), { optionalToken: token }),

    createTimetable: async (input: { personId: string; name: string; validFrom: string }, token: string) =>
      http.post("/timetables", detail, { body: input, token }),

    deleteTimetable: async (id: string, token: string): Promise<void> =>
      http.delete(`/timetables/${seg(id)}`, noAnswer, { token }),

    updateTimetable: async (id: string, patch: { name?: string; active?: boolean }, token: string) =>
      http.patch(`/timetables/${seg(id)}`, single(Timetable), { body: patch, token }),

    getTimetable: async (id: string, date?: string, token?: OptionalToken) =>
      http.get(`/timetables/${seg(id)}`, detail, { query: [["date", date]], optionalToken: token }),

    listTimetableVersions: async (id: string, token?: OptionalToken) =>
      http.get(`/timetables/${seg(id)}/versions`, list(TimetableVersion), { optionalToken: token }),

    createTimetableVersion: async (id: string, validFrom: string, token: string) =>
      http.post(`/timetables/${seg(id)}/versions`, version, { body: { validFrom }, token }),

    updateTimetableVersion: async (id: string, versionId: string, patch: { validTo?: string | null }, token: string) =>
      http.patch(`/timetables/${seg(id)}/versions/${seg(versionId)}`, version, { body: patch, token }),

    copyTimetableVersion: async (id: string, input: { sourceVersionId: string; validFrom: string }, token: string) =>
      http.post(`/timetables/${seg(id)}/versions/copy`, version, { body: input, token }),

    createTimetableEntry: async (versionId: string, input: Json, token?: OptionalToken) =>
      http.post(`/timetable-versions/${seg(versionId)}/entries`, entry, { body: input, optionalToken: token }),

    updateTimetableEntry: async (id: string, patch: Json, token?: OptionalToken) =>
      http.patch(`/timetable-entries/${seg(id)}`, entry, { body: patch, optionalToken: token }),

    deleteTimetableEntry: async (id: string, token?: OptionalToken) =>
      http.delete(`/timetable-entries/${seg(id)}`, entry, { optionalToken: token }),

    getUserTimetable: async (id: string, date?: string, token?: OptionalToken) =>
      http.get(`/users/${seg(id)}/timetable`, single(EffectiveTimetable), {
        query: [["date", date]],
        optionalToken: token,
      }),

    createTimetableSuspension: async (id: string, input: { from: string; to: string; reason: string }, token: string) =>
      http.post(`/timetables/${seg(id)}/suspensions`, suspension, { body: input, token }),

    listTimetableSuspensions: async (id: string, token?: OptionalToken) =>
      http.get(`/timetables/${seg(id)}/suspensions`, list(TimetableSuspension), { optionalToken: token }),

    previewTimetableCsv: async (csv: string, token: string) =>
      http.post("/timetables/csv/preview", single(TimetableCsvPreview), { body: { csv }, token }),

    importTimetableCsv: async (
      input: { timetableId?: string; personId?: string; name?: string; validFrom: string; csv: string },
      token: string,
    ) => http.post("/timetables/csv/import", detail, { body: input, token }),

    /** The CSV of one version as text; a failed status is a plain "PELLORA_API_<status>" error. */
    exportTimetableCsv: async (id: string, versionId: string, token: string): Promise<string> =>
      http.fetchText(
        `/timetables/${seg(id)}/export.csv${buildQuery([["versionId", versionId, true]])}`,
        sessionHeader({ token }),
      ),
  };
};
