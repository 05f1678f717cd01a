// Records of school timetables (versions, entries, suspensions), the bodies sent to the core,
// the board widgets' render data and the WebUntis class timetable.
import { z } from "zod/mini";

import { CalendarDate, Id, LocalDate, plainName } from "./blocks";

/** YYYY-MM-DD; compared as text, which orders correctly thanks to the fixed widths. */
export const TimetableDate = LocalDate;
/** A date sent in a change: a day that exists. */
const InputDate = CalendarDate;
/** HH:MM, two digits each, no range check. */
export const TimetableTime = z.string().check(z.regex(/^\d{2}:\d{2}$/));

export const TIMETABLE_WEEKDAYS = ["MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"] as const;
export const TimetableWeekday = z.enum(TIMETABLE_WEEKDAYS);
export type TimetableWeekday = z.infer<typeof TimetableWeekday>;

export const TimetableEntryType = z.enum(["LESSON", "BREAK"]);
export type TimetableEntryType = z.infer<typeof TimetableEntryType>;

export const TimetableStatus = z.enum(["ACTIVE", "HOLIDAY", "MANUALLY_SUSPENDED", "FUTURE", "ARCHIVED", "INACTIVE"]);
export type TimetableStatus = z.infer<typeof TimetableStatus>;

export const TimetableSuspensionSource = z.enum(["MANUAL", "SCHOOL_HOLIDAY"]);
export type TimetableSuspensionSource = z.infer<typeof TimetableSuspensionSource>;

export const Timetable = z.object({
  id: Id,
  familyId: Id,
  personId: Id,
  name: z.string().check(z.minLength(1)),
  active: z.boolean(),
  createdAt: z.string(),
  updatedAt: z.string(),
});
export type Timetable = z.infer<typeof Timetable>;

export const TimetableVersion = z.object({
  id: Id,
  timetableId: Id,
  validFrom: TimetableDate,
  validTo: z.nullable(TimetableDate),
  copiedFromVersionId: z.nullable(Id),
  createdBy: Id,
  createdAt: z.string(),
  updatedAt: z.string(),
});
export type TimetableVersion = z.infer<typeof TimetableVersion>;

export const TimetableEntry = z.object({
  id: Id,
  timetableVersionId: Id,
  entryType: TimetableEntryType,
  weekday: z.nullable(TimetableWeekday),
  periodNumber: z.nullable(z.number().check(z.int(), z.positive())),
  startTime: z.nullable(TimetableTime),
  endTime: z.nullable(TimetableTime),
  subject: z.string().check(z.minLength(1)),
  room: z.nullable(z.string()),
  teacher: z.nullable(z.string()),
  note: z.nullable(z.string()),
  position: z.number().check(z.int(), z.minimum(0)),
});
export type TimetableEntry = z.infer<typeof TimetableEntry>;

export const TimetableSuspension = z.object({
  id: Id,
  timetableId: Id,
  from: TimetableDate,
  to: TimetableDate,
  reason: z.string().check(z.minLength(1)),
  source: TimetableSuspensionSource,
});
export type TimetableSuspension = z.infer<typeof TimetableSuspension>;

export const EffectiveTimetable = z.object({
  date: TimetableDate,
  timetable: z.nullable(Timetable),
  version: z.nullable(TimetableVersion),
  entries: z.array(TimetableEntry),
  active: z.boolean(),
  inactiveReason: z.nullable(TimetableStatus),
});
export type EffectiveTimetable = z.infer<typeof EffectiveTimetable>;

export const TimetableSummary = z.object({
  timetable: Timetable,
  personName: z.string(),
  status: TimetableStatus,
  currentVersion: z.nullable(TimetableVersion),
  nextVersion: z.nullable(TimetableVersion),
});
export type TimetableSummary = z.infer<typeof TimetableSummary>;

export const TimetableDetail = z.object({
  timetable: Timetable,
  versions: z.array(TimetableVersion),
  entries: z.array(TimetableEntry),
  suspensions: z.array(TimetableSuspension),
});
export type TimetableDetail = z.infer<typeof TimetableDetail>;

export const TimetableSuggestions = z.object({
  subjects: z.array(z.string()),
  rooms: z.array(z.string()),
  teachers: z.array(z.string()),
});
export type TimetableSuggestions = z.infer<typeof TimetableSuggestions>;

// --- bodies sent to the core ---------------------------------------------------------------

const trimmed = (min: number, max: number) => z.string().check(z.trim(), z.minLength(min), z.maxLength(max));
const optionalText = (max: number) => z.optional(z.nullable(trimmed(0, max)));

const entryFields = {
  entryType: z._default(TimetableEntryType, "LESSON"),
  weekday: z.optional(z.nullable(TimetableWeekday)),
  periodNumber: z.optional(z.nullable(z.number().check(z.int(), z.positive()))),
  startTime: z.optional(z.nullable(TimetableTime)),
  endTime: z.optional(z.nullable(TimetableTime)),
  subject: z._default(trimmed(1, 120), "Pause"),
  room: optionalText(80),
  teacher: optionalText(120),
  note: optionalText(500),
  position: z.optional(z.number().check(z.int(), z.minimum(0))),
};

type LessonFields = { entryType: TimetableEntryType; weekday?: unknown; startTime?: unknown; endTime?: unknown };

/** A lesson needs its day and both times; breaks need none of them. */
function requireLessonFields(entry: LessonFields, ctx: z.core.$RefinementCtx) {
  if (entry.entryType !== "LESSON") return;
  const missing = (v: unknown) => v === undefined || v === null;
  if (missing(entry.weekday))
    ctx.addIssue({ code: "custom", path: ["weekday"], message: "weekday required for lessons" });
  if (missing(entry.startTime))
    ctx.addIssue({ code: "custom", path: ["startTime"], message: "startTime required for lessons" });
  if (missing(entry.endTime))
    ctx.addIssue({ code: "custom", path: ["endTime"], message: "endTime required for lessons" });
}

export const TimetableEntryInput = z.object(entryFields).check(z.superRefine(requireLessonFields));
export type TimetableEntryInput = z.input<typeof TimetableEntryInput>;

export const TimetableEntryUpdateInput = z.object({
  ...entryFields,
  entryType: z.optional(TimetableEntryType),
  subject: z.optional(trimmed(1, 120)),
});
export type TimetableEntryUpdateInput = z.input<typeof TimetableEntryUpdateInput>;

/** A previewed entry: as sent for creation, with `periodNumber` and `position` always present. */
export const TimetablePreviewEntry = z
  .object({
    ...entryFields,
    periodNumber: z.nullable(z.number().check(z.int(), z.positive())),
    position: z.number().check(z.int(), z.minimum(0)),
  })
  .check(z.superRefine(requireLessonFields));
export type TimetablePreviewEntry = z.output<typeof TimetablePreviewEntry>;

export const TimetableCsvPreview = z.object({
  entries: z.array(TimetablePreviewEntry),
  summary: z.object({
    entryCount: z.number().check(z.int(), z.minimum(0)),
    dayCount: z.number().check(z.int(), z.minimum(0)),
    subjectCount: z.number().check(z.int(), z.minimum(0)),
    warnings: z.array(z.string()),
    errors: z.array(z.string()),
  }),
});
export type TimetableCsvPreview = z.infer<typeof TimetableCsvPreview>;

export const TimetableCreateInput = z.object({ personId: Id, name: plainName(1, 160), validFrom: InputDate });
export const TimetableUpdateInput = z.object({ name: z.optional(plainName(1, 160)), active: z.optional(z.boolean()) });
export const TimetableVersionCreateInput = z.object({ validFrom: InputDate });
export const TimetableVersionUpdateInput = z.object({ validTo: z.optional(z.nullable(InputDate)) });
export const TimetableVersionCopyInput = z.object({ sourceVersionId: Id, validFrom: InputDate });
export const TimetableSuspensionInput = z.object({ from: InputDate, to: InputDate, reason: trimmed(1, 160) });
export const TimetableCsvPreviewInput = z.object({ csv: z.string() });
export const TimetableCsvImportInput = z.object({
  timetableId: z.optional(Id),
  personId: z.optional(Id),
  name: z.optional(plainName(1, 160)),
  validFrom: InputDate,
  csv: z.string().check(z.minLength(1)),
});

// --- board widgets -------------------------------------------------------------------------

export const TimetableRenderData = z.object({
  availableTimetables: z.array(TimetableSummary),
  selectedTimetableId: z.nullable(z.string().check(z.minLength(1))),
  effective: z.nullable(EffectiveTimetable),
  generatedAt: z.string(),
});
export type TimetableRenderData = z.infer<typeof TimetableRenderData>;

export const WebuntisLessonChange = z.object({
  code: z.string(),
  label: z.nullable(z.string()),
  kind: z.enum(["CANCELLED", "REPLACED", "IRREGULAR", "SHIFTED"]),
  info: z.nullable(z.string()),
});
export type WebuntisLessonChange = z.infer<typeof WebuntisLessonChange>;

const Minutes = z.number().check(z.int(), z.minimum(0), z.maximum(1440));

export const WebuntisLesson = z.object({
  id: z.number().check(z.int()),
  date: TimetableDate,
  startMinutes: Minutes,
  endMinutes: Minutes,
  lessonNumber: z.nullable(z.number().check(z.int())),
  subject: z.nullable(z.string()),
  topic: z.nullable(z.string()),
  room: z.nullable(z.string()),
  teacher: z.nullable(z.string()),
  roomName: z.optional(z.nullable(z.string())),
  teacherName: z.optional(z.nullable(z.string())),
  change: z.nullable(WebuntisLessonChange),
});
export type WebuntisLesson = z.infer<typeof WebuntisLesson>;

export const WebuntisDay = z.object({
  date: TimetableDate,
  weekday: z.nullable(TimetableWeekday),
  lessons: z.array(WebuntisLesson),
});
export type WebuntisDay = z.infer<typeof WebuntisDay>;

export const WebuntisTimetableRenderData = z.object({
  days: z.array(WebuntisDay),
  schoolLabel: z.nullable(z.string()),
  className: z.nullable(z.string()),
  lastFetchedAt: z.nullable(z.string()),
  connectionOk: z.boolean(),
  generatedAt: z.string(),
});
export type WebuntisTimetableRenderData = z.infer<typeof WebuntisTimetableRenderData>;
