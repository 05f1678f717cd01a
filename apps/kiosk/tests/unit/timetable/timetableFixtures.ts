// Entry and record fixtures for the timetable tests.
import type {
  EffectiveTimetable,
  Timetable,
  TimetableEntry,
  TimetablePreviewEntry,
  TimetableRow,
  TimetableVersion,
} from "@pellora/contracts";

let counter = 0;

/** A lesson on Monday at `position` unless the fields say otherwise. */
export function entry(partial: Partial<TimetableEntry> & Pick<TimetableEntry, "position">): TimetableEntry {
  counter += 1;
  return {
    id: `e${counter}`,
    timetableVersionId: "v1",
    entryType: "LESSON",
    weekday: "MONDAY",
    periodNumber: null,
    startTime: null,
    endTime: null,
    subject: "Mathe",
    room: null,
    teacher: null,
    note: null,
    ...partial,
  };
}

export const timetable = (partial: Partial<Timetable> = {}): Timetable => ({
  id: "tt-1",
  familyId: "family-demo",
  personId: "user-mia",
  name: "Schule",
  active: true,
  createdAt: "2024-08-01T10:00:00Z",
  updatedAt: "2024-08-01T10:00:00Z",
  ...partial,
});

export const version = (partial: Partial<TimetableVersion> = {}): TimetableVersion => ({
  id: "v1",
  timetableId: "tt-1",
  validFrom: "2024-09-01",
  validTo: null,
  copiedFromVersionId: null,
  createdBy: "user-anna",
  createdAt: "2024-08-01T10:00:00Z",
  updatedAt: "2024-08-01T10:00:00Z",
  ...partial,
});

export const effective = (
  entries: TimetableEntry[],
  partial: Partial<EffectiveTimetable> = {},
): EffectiveTimetable => ({
  date: "2024-10-01",
  timetable: timetable(),
  version: version(),
  entries,
  active: true,
  inactiveReason: null,
  ...partial,
});

/** A first-period lesson row, 08:00 to 08:45 at position 0, unless `patch` says otherwise. */
export const lessonRow = (patch: Partial<TimetableRow> = {}): TimetableRow => ({
  key: "k",
  type: "LESSON",
  periodNumber: 1,
  startTime: "08:00",
  endTime: "08:45",
  position: 0,
  ...patch,
});

/** Monday's first-period Mathe as a CSV preview and an import draft carry it. */
export const previewLesson: TimetablePreviewEntry = {
  entryType: "LESSON",
  weekday: "MONDAY",
  periodNumber: 1,
  startTime: "08:00",
  endTime: "08:45",
  subject: "Mathe",
  position: 0,
};
