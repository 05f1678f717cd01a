// School timetables: the list, versions, entries, suspensions, suggestions, the CSV preview,
// import and export, a person's timetable of the day, and the board widgets' render data.
import {
  type AuditAction,
  type AuditEntityType,
  CalendarDate,
  EffectiveTimetable,
  listEnvelope,
  singleEnvelope,
  Timetable,
  TimetableCreateInput,
  TimetableCsvImportInput,
  TimetableCsvPreview,
  TimetableCsvPreviewInput,
  TimetableDetail,
  TimetableEntry,
  TimetableEntryUpdateInput,
  type TimetableRenderData,
  TimetableSuggestions,
  TimetableSummary,
  TimetableSuspension,
  TimetableSuspensionInput,
  TimetableUpdateInput,
  TimetableVersion,
  TimetableVersionCopyInput,
  TimetableVersionCreateInput,
  TimetableVersionUpdateInput,
  type WebuntisTimetableRenderData,
} from "@pellora/contracts";
import { z } from "zod/mini";

import { holds, requireParentWith, sessionMember } from "../rights";
import { ApiFailure, FileAnswer, parseBody, type Route } from "../router";
import { familyToday } from "../seed";
import { demoWebuntisRenderData } from "../seed/timetables";
import type { ApiState, Session } from "../state";
import { TimetableStore } from "../timetables/store";
import { memberOf, recordActivity } from "./members";

const storeOf = (state: ApiState) => new TimetableStore(state.data.timetables, state.data.family.id);
const today = (state: ApiState) => familyToday(state.data.family.timezone);

/** The `date` query value, or the family's today when it is missing. */
function dateOf(state: ApiState, query: URLSearchParams): string {
  const date = query.get("date");
  if (date === null || date === "") return today(state);
  if (!CalendarDate.safeParse(date).success)
    throw new ApiFailure(400, "VALIDATION_ERROR", "Das Datum ist ungültig (JJJJ-MM-TT).");
  return date;
}

const noSession = () => new ApiFailure(401, "UNAUTHORIZED", "Keine gültige Sitzung. Bitte melde dich an.");

/** Managing timetables needs a parent session holding "admin.timetables" (or "admin"). */
const requireAdmin = (state: ApiState, session: Session | null): Session => {
  requireParentWith(state, session, ["admin.timetables"]);
  return session!;
};

/**
 * Writing entries needs a session: of a person holding "admin.timetables", or of the
 * timetable's own person holding "timetable.edit".
 */
function requireEntryWrite(state: ApiState, session: Session | null, personId: string): void {
  if (!session) throw noSession();
  const member = sessionMember(state, session);
  if (holds(member, "admin.timetables")) return;
  if (member.user.id === personId && holds(member, "timetable.edit")) return;
  throw new ApiFailure(403, "FORBIDDEN", "Diesen Stundenplan darfst du nicht bearbeiten.");
}

/** What a change writes to the activity log. */
interface TimetableActivity {
  action: AuditAction;
  entityType: AuditEntityType;
  entityId: string;
  metadata?: Record<string, unknown>;
}

/** Answers with `data` after logging `activity` and telling the pages that the timetable changed. */
function changed<T>(
  state: ApiState,
  session: Session | null,
  timetableId: string,
  data: T,
  activity: TimetableActivity,
): { data: T } {
  recordActivity(state, session, activity.action, activity.entityType, activity.entityId, {
    title: storeOf(state).timetable(timetableId).name,
    ...activity.metadata,
  });
  state.uiEvents.publish("timetable.updated", { timetableId }, session?.userId ?? null);
  return { data };
}

/** The fields a change names, for the activity log. */
const fieldsOf = (input: object) =>
  Object.entries(input)
    .filter(([, value]) => value !== undefined)
    .map(([key]) => key);

const one = <T extends z.ZodMiniType>(record: T) => singleEnvelope(record);
const list = <T>(data: T[]) => ({ data, meta: { count: data.length } });

export const timetableRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/timetables$/,
    token: "none",
    schema: listEnvelope(TimetableSummary),
    handle: ({ query, state }) => {
      const userId = query.get("userId");
      if (!userId) throw new ApiFailure(400, "VALIDATION_ERROR", "Die Person (userId) fehlt.");
      const member = memberOf(state, userId);
      return list(storeOf(state).summaries(userId, dateOf(state, query), member.user.displayName));
    },
  },
  {
    method: "POST",
    pattern: /^\/timetables$/,
    token: "required",
    schema: one(TimetableDetail),
    handle: ({ body, session, state }) => {
      const actor = requireAdmin(state, session);
      const input = parseBody(TimetableCreateInput, body);
      memberOf(state, input.personId);
      const detail = storeOf(state).createTimetable(input, actor.userId);
      return changed(state, session, detail.timetable.id, detail, {
        action: "TIMETABLE_CREATED",
        entityType: "TIMETABLE",
        entityId: detail.timetable.id,
      });
    },
  },
  {
    method: "GET",
    pattern: /^\/timetables\/suggestions$/,
    token: "optional",
    schema: one(TimetableSuggestions),
    handle: ({ state }) => ({ data: storeOf(state).suggestions() }),
  },
  {
    method: "POST",
    pattern: /^\/timetables\/csv\/preview$/,
    token: "required",
    schema: one(TimetableCsvPreview),
    handle: ({ body, session, state }) => {
      requireAdmin(state, session);
      return { data: storeOf(state).preview(parseBody(TimetableCsvPreviewInput, body).csv) };
    },
  },
  {
    method: "POST",
    pattern: /^\/timetables\/csv\/import$/,
    token: "required",
    schema: one(TimetableDetail),
    handle: ({ body, session, state }) => {
      const actor = requireAdmin(state, session);
      const input = parseBody(TimetableCsvImportInput, body);
      if (input.personId) memberOf(state, input.personId);
      const detail = storeOf(state).importCsv(input, actor.userId);
      return changed(state, session, detail.timetable.id, detail, {
        action: "TIMETABLE_IMPORTED",
        entityType: "TIMETABLE",
        entityId: detail.timetable.id,
      });
    },
  },
  {
    method: "GET",
    pattern: /^\/timetables\/([^/]+)$/,
    token: "optional",
    schema: one(TimetableDetail),
    handle: ({ params, query, state }) => ({ data: storeOf(state).detail(params[0]!, dateOf(state, query)) }),
  },
  {
    method: "PATCH",
    pattern: /^\/timetables\/([^/]+)$/,
    token: "required",
    schema: one(Timetable),
    handle: ({ params, body, session, state }) => {
      requireAdmin(state, session);
      const input = parseBody(TimetableUpdateInput, body);
      const timetable = storeOf(state).updateTimetable(params[0]!, input);
      return changed(state, session, timetable.id, timetable, {
        action: "TIMETABLE_UPDATED",
        entityType: "TIMETABLE",
        entityId: timetable.id,
        metadata: { changedFields: fieldsOf(input) },
      });
    },
  },
  {
    method: "DELETE",
    pattern: /^\/timetables\/([^/]+)$/,
    token: "required",
    schema: one(Timetable),
    handle: ({ params, session, state }) => {
      requireAdmin(state, session);
      const store = storeOf(state);
      store.deleteTimetable(params[0]!);
      return changed(state, session, params[0]!, store.timetable(params[0]!), {
        action: "TIMETABLE_UPDATED",
        entityType: "TIMETABLE",
        entityId: params[0]!,
        metadata: { changedFields: ["active"] },
      });
    },
  },
  {
    method: "GET",
    pattern: /^\/timetables\/([^/]+)\/versions$/,
    token: "optional",
    schema: listEnvelope(TimetableVersion),
    handle: ({ params, state }) => {
      const store = storeOf(state);
      store.timetable(params[0]!);
      return list(store.versionsOf(params[0]!));
    },
  },
  {
    method: "POST",
    pattern: /^\/timetables\/([^/]+)\/versions$/,
    token: "required",
    schema: one(TimetableVersion),
    handle: ({ params, body, session, state }) => {
      const actor = requireAdmin(state, session);
      const { validFrom } = parseBody(TimetableVersionCreateInput, body);
      const version = storeOf(state).createVersion(params[0]!, validFrom, actor.userId);
      return changed(state, session, params[0]!, version, {
        action: "TIMETABLE_VERSION_CREATED",
        entityType: "TIMETABLE_VERSION",
        entityId: version.id,
      });
    },
  },
  {
    method: "POST",
    pattern: /^\/timetables\/([^/]+)\/versions\/copy$/,
    token: "required",
    schema: one(TimetableVersion),
    handle: ({ params, body, session, state }) => {
      const actor = requireAdmin(state, session);
      const input = parseBody(TimetableVersionCopyInput, body);
      const version = storeOf(state).copyVersion(params[0]!, input.sourceVersionId, input.validFrom, actor.userId);
      return changed(state, session, params[0]!, version, {
        action: "TIMETABLE_VERSION_COPIED",
        entityType: "TIMETABLE_VERSION",
        entityId: version.id,
      });
    },
  },
  {
    method: "PATCH",
    pattern: /^\/timetables\/([^/]+)\/versions\/([^/]+)$/,
    token: "required",
    schema: one(TimetableVersion),
    handle: ({ params, body, session, state }) => {
      requireAdmin(state, session);
      const { validTo } = parseBody(TimetableVersionUpdateInput, body);
      const version = storeOf(state).updateVersion(params[0]!, params[1]!, validTo);
      return changed(state, session, params[0]!, version, {
        action: "TIMETABLE_VERSION_UPDATED",
        entityType: "TIMETABLE_VERSION",
        entityId: version.id,
        metadata: { changedFields: validTo === undefined ? [] : ["validTo"] },
      });
    },
  },
  {
    method: "GET",
    pattern: /^\/timetables\/([^/]+)\/export\.csv$/,
    token: "required",
    schema: z.instanceof(FileAnswer),
    handle: ({ params, query, session, state }) => {
      requireAdmin(state, session);
      const versionId = query.get("versionId");
      if (!versionId) throw new ApiFailure(400, "VALIDATION_ERROR", "Die Version (versionId) fehlt.");
      return new FileAnswer(
        "text/csv; charset=utf-8",
        "stundenplan.csv",
        storeOf(state).exportCsv(params[0]!, versionId),
      );
    },
  },
  {
    method: "GET",
    pattern: /^\/timetables\/([^/]+)\/suspensions$/,
    token: "optional",
    schema: listEnvelope(TimetableSuspension),
    handle: ({ params, state }) => {
      const store = storeOf(state);
      store.timetable(params[0]!);
      return list(store.suspensionsOf(params[0]!));
    },
  },
  {
    method: "POST",
    pattern: /^\/timetables\/([^/]+)\/suspensions$/,
    token: "required",
    schema: one(TimetableSuspension),
    handle: ({ params, body, session, state }) => {
      requireAdmin(state, session);
      const suspension = storeOf(state).createSuspension(params[0]!, parseBody(TimetableSuspensionInput, body));
      return changed(state, session, params[0]!, suspension, {
        action: "TIMETABLE_SUSPENDED",
        entityType: "TIMETABLE_SUSPENSION",
        entityId: suspension.id,
      });
    },
  },
  {
    method: "POST",
    pattern: /^\/timetable-versions\/([^/]+)\/entries$/,
    token: "optional",
    schema: one(TimetableEntry),
    handle: ({ params, body, session, state }) => {
      const store = storeOf(state);
      const timetable = store.timetableOfVersion(params[0]!);
      requireEntryWrite(state, session, timetable.personId);
      const entry = store.createEntry(params[0]!, body);
      return changed(state, session, timetable.id, entry, {
        action: "TIMETABLE_ENTRY_CREATED",
        entityType: "TIMETABLE_ENTRY",
        entityId: entry.id,
      });
    },
  },
  {
    method: "PATCH",
    pattern: /^\/timetable-entries\/([^/]+)$/,
    token: "optional",
    schema: one(TimetableEntry),
    handle: ({ params, body, session, state }) => {
      const store = storeOf(state);
      const timetable = store.timetableOfVersion(store.entry(params[0]!).timetableVersionId);
      requireEntryWrite(state, session, timetable.personId);
      const entry = store.updateEntry(params[0]!, body);
      return changed(state, session, timetable.id, entry, {
        action: "TIMETABLE_ENTRY_UPDATED",
        entityType: "TIMETABLE_ENTRY",
        entityId: entry.id,
        metadata: {
          changedFields: Object.keys(body as object).filter((key) => key in TimetableEntryUpdateInput.shape),
        },
      });
    },
  },
  {
    method: "DELETE",
    pattern: /^\/timetable-entries\/([^/]+)$/,
    token: "optional",
    schema: one(TimetableEntry),
    handle: ({ params, session, state }) => {
      const store = storeOf(state);
      const timetable = store.timetableOfVersion(store.entry(params[0]!).timetableVersionId);
      requireEntryWrite(state, session, timetable.personId);
      const entry = store.deleteEntry(params[0]!);
      return changed(state, session, timetable.id, entry, {
        action: "TIMETABLE_ENTRY_DELETED",
        entityType: "TIMETABLE_ENTRY",
        entityId: entry.id,
      });
    },
  },
  {
    method: "GET",
    pattern: /^\/users\/([^/]+)\/timetable$/,
    token: "optional",
    schema: one(EffectiveTimetable),
    handle: ({ params, query, state }) => {
      memberOf(state, params[0]!);
      return { data: storeOf(state).effective(params[0]!, dateOf(state, query)) };
    },
  },
];

/**
 * What a "timetable.view" widget shows: every active timetable to choose from, and the chosen
 * one (its `timetableId`, else the first) as it applies today.
 */
export function timetableRenderData(
  state: ApiState,
  settings: { timetableId?: string | null },
  now: Date = new Date(),
): TimetableRenderData {
  const store = storeOf(state);
  const date = familyToday(state.data.family.timezone, now);
  const names = new Map(state.data.members.map((m) => [m.user.id, m.user.displayName]));
  const available = state.data.timetables.timetables
    .filter((t) => t.active)
    .flatMap((t) =>
      store.summaries(t.personId, date, names.get(t.personId) ?? "").filter((s) => s.timetable.id === t.id),
    );
  const selected = available.find((s) => s.timetable.id === settings.timetableId) ?? available[0] ?? null;
  return {
    availableTimetables: available,
    selectedTimetableId: selected?.timetable.id ?? null,
    effective: selected ? store.effectiveOf(selected.timetable, date) : null,
    generatedAt: now.toISOString(),
  };
}

/** What a "timetable.webuntis" widget shows: the recorded demo class week. */
export function webuntisRenderData(
  state: ApiState,
  settings: { daysAhead?: number },
  now: Date = new Date(),
): WebuntisTimetableRenderData {
  return demoWebuntisRenderData(familyToday(state.data.family.timezone, now), settings.daysAhead ?? 14, now);
}
