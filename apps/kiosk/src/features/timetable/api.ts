// The timetable calls of the core client, with their answers read as timetable records.
import type { TokenArg, TokenOptions } from "../../api/client";
import { coreApi } from "../../app/runtimeConfig";
import {
  EffectiveTimetable,
  Timetable,
  TimetableCsvPreview,
  TimetableDetail,
  TimetableEntry,
  TimetableSuggestions,
  TimetableSummary,
  TimetableVersion,
  type TimetableEntryInput,
} from "./records";

export const timetableApi = {
  listTimetables: async (userId: string, date?: string) =>
    TimetableSummary.array().parse(await coreApi.listTimetables({ userId, date })),
  getTimetable: async (id: string, date?: string, token?: TokenArg) =>
    TimetableDetail.parse(await coreApi.getTimetable(id, date, token)),
  getUserTimetable: async (personId: string, date?: string, token?: TokenArg) =>
    EffectiveTimetable.parse(await coreApi.getUserTimetable(personId, date, token)),
  getTimetableSuggestions: async (options?: TokenOptions) =>
    TimetableSuggestions.parse(await coreApi.getTimetableSuggestions(options)),
  createTimetable: async (input: { personId: string; name: string; validFrom: string }, token: string) =>
    TimetableDetail.parse(await coreApi.createTimetable(input, token)),
  updateTimetable: async (id: string, patch: { name?: string; active?: boolean }, token: string) =>
    Timetable.parse(await coreApi.updateTimetable(id, patch, token)),
  deleteTimetable: (id: string, token: string) => coreApi.deleteTimetable(id, token),
  createTimetableVersion: async (id: string, validFrom: string, token: string) =>
    TimetableVersion.parse(await coreApi.createTimetableVersion(id, validFrom, token)),
  updateTimetableVersion: async (id: string, versionId: string, patch: { validTo?: string | null }, token: string) =>
    TimetableVersion.parse(await coreApi.updateTimetableVersion(id, versionId, patch, token)),
  createTimetableEntry: async (versionId: string, input: TimetableEntryInput, token?: TokenArg) =>
    TimetableEntry.parse(await coreApi.createTimetableEntry(versionId, { ...input }, token)),
  updateTimetableEntry: async (id: string, patch: TimetableEntryInput, token?: TokenArg) =>
    TimetableEntry.parse(await coreApi.updateTimetableEntry(id, { ...patch }, token)),
  deleteTimetableEntry: async (id: string, token?: TokenArg) =>
    TimetableEntry.parse(await coreApi.deleteTimetableEntry(id, token)),
  previewTimetableCsv: async (csv: string, token: string) =>
    TimetableCsvPreview.parse(await coreApi.previewTimetableCsv(csv, token)),
  exportTimetableCsv: (id: string, versionId: string, token: string) => coreApi.exportTimetableCsv(id, versionId, token),
  listProfiles: () => coreApi.listProfiles(),
};

export type TimetableApi = typeof timetableApi;
