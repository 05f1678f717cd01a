// The stand-in's school timetables: timetables of persons, their versions with validity dates,
// the entries of each version and suspensions; which version applies on a date and whether
// the timetable is active then.
import { randomUUID } from "node:crypto";

import {
  type EffectiveTimetable,
  type Timetable,
  type TimetableCsvPreview,
  type TimetableDetail,
  type TimetableEntry,
  TimetableEntryInput,
  TimetableEntryUpdateInput,
  type TimetableStatus,
  type TimetableSuggestions,
  type TimetableSummary,
  type TimetableSuspension,
  type TimetableVersion,
} from "@pellora/contracts";
import { addDaysToDateKey, isEmptyRowMarker } from "@pellora/contracts";
import { parseTimetableCsv, TimetableCsvTooLarge, writeTimetableCsv } from "@pellora/contracts/timetableCsv";
import type { z } from "zod/mini";

import { ApiFailure } from "../apiFailure";

/** A timetable CSV read for a preview or an import; one too large is refused with a 400. */
function readCsv(csv: string): TimetableCsvPreview {
  try {
    return parseTimetableCsv(csv);
  } catch (error) {
    if (error instanceof TimetableCsvTooLarge) throw new ApiFailure(400, error.code, error.message);
    throw error;
  }
}

export interface TimetableData {
  timetables: Timetable[];
  versions: TimetableVersion[];
  entries: TimetableEntry[];
  suspensions: TimetableSuspension[];
}

const notFound = (what: string) => new ApiFailure(404, "NOT_FOUND", `${what} gibt es nicht.`);

const COMMON_SUBJECTS = [
  "Mathematik",
  "Deutsch",
  "Englisch",
  "Sachunterricht",
  "Sport",
  "Kunst",
  "Musik",
  "Religion",
  "Ethik",
  "Biologie",
  "Erdkunde",
  "Geschichte",
  "Physik",
  "Chemie",
  "Informatik",
  "Französisch",
  "Latein",
];

const applies = (v: TimetableVersion, date: string) => v.validFrom <= date && (v.validTo === null || v.validTo >= date);

export class TimetableStore {
  constructor(
    readonly data: TimetableData,
    private readonly familyId: string,
    private readonly clock: () => Date = () => new Date(),
  ) {}

  private stamp(): string {
    return this.clock().toISOString();
  }

  timetable(id: string): Timetable {
    const t = this.data.timetables.find((x) => x.id === id);
    if (!t) throw notFound("Diesen Stundenplan");
    return t;
  }

  /** Versions of a timetable, newest start first. */
  versionsOf(timetableId: string): TimetableVersion[] {
    return this.data.versions
      .filter((v) => v.timetableId === timetableId)
      .sort((a, b) => b.validFrom.localeCompare(a.validFrom));
  }

  version(timetableId: string, versionId: string): TimetableVersion {
    const v = this.data.versions.find((x) => x.id === versionId && x.timetableId === timetableId);
    if (!v) throw notFound("Diese Stundenplan-Version");
    return v;
  }

  /** The version that applies on `date`: of several, the one that started last. */
  versionOn(timetableId: string, date: string): TimetableVersion | null {
    return this.versionsOf(timetableId).find((v) => applies(v, date)) ?? null;
  }

  entriesOf(versionId: string): TimetableEntry[] {
    return this.data.entries.filter((e) => e.timetableVersionId === versionId);
  }

  suspensionsOf(timetableId: string): TimetableSuspension[] {
    return this.data.suspensions
      .filter((s) => s.timetableId === timetableId)
      .sort((a, b) => a.from.localeCompare(b.from));
  }

  statusOn(t: Timetable, date: string): TimetableStatus {
    if (!t.active) return "INACTIVE";
    const versions = this.versionsOf(t.id);
    if (versions.some((v) => applies(v, date))) {
      const suspension = this.suspensionsOf(t.id).find((s) => s.from <= date && s.to >= date);
      if (suspension) return suspension.source === "SCHOOL_HOLIDAY" ? "HOLIDAY" : "MANUALLY_SUSPENDED";
      return "ACTIVE";
    }
    if (versions.some((v) => v.validFrom > date)) return "FUTURE";
    return versions.length > 0 ? "ARCHIVED" : "INACTIVE";
  }

  summaries(personId: string, date: string, personName: string): TimetableSummary[] {
    return this.data.timetables
      .filter((t) => t.personId === personId)
      .map((t) => ({
        timetable: t,
        personName,
        status: this.statusOn(t, date),
        currentVersion: this.versionOn(t.id, date),
        nextVersion:
          this.versionsOf(t.id)
            .filter((v) => v.validFrom > date)
            .sort((a, b) => a.validFrom.localeCompare(b.validFrom))[0] ?? null,
      }));
  }

  /** The timetable with its versions; the entries of the version applying on `date`, else of the newest. */
  detail(id: string, date: string): TimetableDetail {
    const timetable = this.timetable(id);
    const versions = this.versionsOf(id);
    const shown = this.versionOn(id, date) ?? versions[0] ?? null;
    return {
      timetable,
      versions,
      entries: shown ? this.entriesOf(shown.id) : [],
      suspensions: this.suspensionsOf(id),
    };
  }

  /** A person's timetable as it applies on `date`: the first active one with a version then. */
  effective(personId: string, date: string): EffectiveTimetable {
    const own = this.data.timetables.filter((t) => t.personId === personId && t.active);
    const chosen = own.find((t) => this.versionOn(t.id, date)) ?? own[0] ?? null;
    return this.effectiveOf(chosen, date);
  }

  /** One timetable as it applies on `date`; active only with a version then and no suspension. */
  effectiveOf(timetable: Timetable | null, date: string): EffectiveTimetable {
    if (!timetable) return { date, timetable: null, version: null, entries: [], active: false, inactiveReason: null };
    const version = this.versionOn(timetable.id, date);
    const status = this.statusOn(timetable, date);
    return {
      date,
      timetable,
      version,
      entries: version ? this.entriesOf(version.id) : [],
      active: status === "ACTIVE",
      inactiveReason: status === "ACTIVE" ? null : status,
    };
  }

  suggestions(): TimetableSuggestions {
    const lessons = this.data.entries.filter((e) => e.entryType === "LESSON" && !isEmptyRowMarker(e.subject));
    const distinct = (values: (string | null)[]) =>
      [...new Set(values.filter((v): v is string => Boolean(v && v.trim())))].sort((a, b) => a.localeCompare(b, "de"));
    return {
      subjects: distinct([...COMMON_SUBJECTS, ...lessons.map((e) => e.subject)]),
      rooms: distinct(lessons.map((e) => e.room)),
      teachers: distinct(lessons.map((e) => e.teacher)),
    };
  }

  createTimetable(input: { personId: string; name: string; validFrom: string }, actorId: string): TimetableDetail {
    const now = this.stamp();
    const timetable: Timetable = {
      id: `tt-${randomUUID()}`,
      familyId: this.familyId,
      personId: input.personId,
      name: input.name,
      active: true,
      createdAt: now,
      updatedAt: now,
    };
    this.data.timetables.push(timetable);
    this.createVersion(timetable.id, input.validFrom, actorId);
    return this.detail(timetable.id, input.validFrom);
  }

  updateTimetable(id: string, patch: { name?: string; active?: boolean }): Timetable {
    const t = this.timetable(id);
    if (patch.name !== undefined) t.name = patch.name;
    if (patch.active !== undefined) t.active = patch.active;
    t.updatedAt = this.stamp();
    return t;
  }

  /** Keeps the timetable, but no longer in everyday use; it can be reactivated. */
  deleteTimetable(id: string): void {
    this.updateTimetable(id, { active: false });
  }

  /**
   * A new version from `validFrom`. A version that is open on that day now ends the day before;
   * a later version bounds the new one. Two versions cannot start on the same day.
   */
  createVersion(
    timetableId: string,
    validFrom: string,
    actorId: string,
    copiedFromVersionId: string | null = null,
  ): TimetableVersion {
    this.timetable(timetableId);
    const versions = this.versionsOf(timetableId);
    if (versions.some((v) => v.validFrom === validFrom)) {
      throw new ApiFailure(
        409,
        "TIMETABLE_VERSION_EXISTS",
        `Ab ${validFrom} gibt es schon eine Version dieses Stundenplans.`,
      );
    }
    const now = this.stamp();
    for (const v of versions) {
      if (v.validFrom < validFrom && (v.validTo === null || v.validTo >= validFrom)) {
        v.validTo = addDaysToDateKey(validFrom, -1);
        v.updatedAt = now;
      }
    }
    const next = versions
      .filter((v) => v.validFrom > validFrom)
      .sort((a, b) => a.validFrom.localeCompare(b.validFrom))[0];
    const version: TimetableVersion = {
      id: `ttv-${randomUUID()}`,
      timetableId,
      validFrom,
      validTo: next ? addDaysToDateKey(next.validFrom, -1) : null,
      copiedFromVersionId,
      createdBy: actorId,
      createdAt: now,
      updatedAt: now,
    };
    this.data.versions.push(version);
    return version;
  }

  updateVersion(timetableId: string, versionId: string, validTo: string | null | undefined): TimetableVersion {
    const v = this.version(timetableId, versionId);
    if (validTo !== undefined) {
      if (validTo !== null && validTo < v.validFrom) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Gültig bis darf nicht vor Gültig ab liegen.");
      }
      v.validTo = validTo;
      v.updatedAt = this.stamp();
    }
    return v;
  }

  copyVersion(timetableId: string, sourceVersionId: string, validFrom: string, actorId: string): TimetableVersion {
    const source = this.version(timetableId, sourceVersionId);
    const version = this.createVersion(timetableId, validFrom, actorId, source.id);
    for (const e of this.entriesOf(source.id)) {
      this.data.entries.push({ ...e, id: `tte-${randomUUID()}`, timetableVersionId: version.id });
    }
    return version;
  }

  /** The timetable a version belongs to. */
  timetableOfVersion(versionId: string): Timetable {
    const v = this.data.versions.find((x) => x.id === versionId);
    if (!v) throw notFound("Diese Stundenplan-Version");
    return this.timetable(v.timetableId);
  }

  entry(id: string): TimetableEntry {
    const e = this.data.entries.find((x) => x.id === id);
    if (!e) throw notFound("Diesen Eintrag");
    return e;
  }

  createEntry(versionId: string, body: unknown): TimetableEntry {
    this.timetableOfVersion(versionId);
    const input = checked(TimetableEntryInput, body);
    const entry: TimetableEntry = {
      id: `tte-${randomUUID()}`,
      timetableVersionId: versionId,
      entryType: input.entryType,
      weekday: input.weekday ?? null,
      periodNumber: input.periodNumber ?? null,
      startTime: input.startTime ?? null,
      endTime: input.endTime ?? null,
      subject: input.subject,
      room: input.room || null,
      teacher: input.teacher || null,
      note: input.note || null,
      position: input.position ?? 0,
    };
    this.data.entries.push(entry);
    return entry;
  }

  updateEntry(id: string, body: unknown): TimetableEntry {
    const entry = this.entry(id);
    const patch = checked(TimetableEntryUpdateInput, body);
    for (const key of Object.keys(patch) as (keyof typeof patch)[]) {
      const value = patch[key];
      if (value === undefined) continue;
      (entry as Record<string, unknown>)[key] =
        (key === "room" || key === "teacher" || key === "note") && value === "" ? null : value;
    }
    return entry;
  }

  deleteEntry(id: string): TimetableEntry {
    const entry = this.entry(id);
    this.data.entries = this.data.entries.filter((e) => e.id !== id);
    return entry;
  }

  createSuspension(timetableId: string, input: { from: string; to: string; reason: string }): TimetableSuspension {
    this.timetable(timetableId);
    if (input.to < input.from) {
      throw new ApiFailure(400, "VALIDATION_ERROR", "Das Ende der Aussetzung darf nicht vor ihrem Beginn liegen.");
    }
    const suspension: TimetableSuspension = { id: `tts-${randomUUID()}`, timetableId, ...input, source: "MANUAL" };
    this.data.suspensions.push(suspension);
    return suspension;
  }

  preview(csv: string): TimetableCsvPreview {
    return readCsv(csv);
  }

  /** Stores a checked CSV as a new version (of the given timetable) or as a new timetable. */
  importCsv(
    input: { timetableId?: string; personId?: string; name?: string; validFrom: string; csv: string },
    actorId: string,
  ): TimetableDetail {
    const preview = readCsv(input.csv);
    if (preview.summary.errors.length > 0) {
      throw new ApiFailure(400, "TIMETABLE_CSV_INVALID", preview.summary.errors[0]!, {
        errors: preview.summary.errors,
      });
    }
    let timetableId: string;
    let versionId: string;
    if (input.timetableId) {
      timetableId = input.timetableId;
      versionId = this.createVersion(timetableId, input.validFrom, actorId).id;
    } else {
      if (!input.personId || !input.name) {
        throw new ApiFailure(400, "VALIDATION_ERROR", "Für einen neuen Stundenplan fehlen Person oder Name.");
      }
      const created = this.createTimetable(
        { personId: input.personId, name: input.name, validFrom: input.validFrom },
        actorId,
      );
      timetableId = created.timetable.id;
      versionId = created.versions[0]!.id;
    }
    for (const e of preview.entries) this.createEntry(versionId, e);
    return this.detail(timetableId, input.validFrom);
  }

  exportCsv(timetableId: string, versionId: string): string {
    const version = this.version(timetableId, versionId);
    return writeTimetableCsv(this.entriesOf(version.id).sort((a, b) => a.position - b.position));
  }
}

function checked<T extends z.ZodMiniType>(schema: T, body: unknown): z.output<T> {
  const result = schema.safeParse(body);
  if (!result.success) {
    const issues = result.error.issues.map((i) => ({ path: i.path.map(String).join("."), message: i.message }));
    throw new ApiFailure(400, "VALIDATION_ERROR", "Der Eintrag ist ungültig.", { issues });
  }
  return result.data;
}
