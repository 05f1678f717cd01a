// Records of school timetables (versions, entries, suspensions), the bodies sent to the core,
// the board widgets' render data and the WebUntis class timetable.
import { z } from "zod";

import { CalendarDate, Id, LocalDate, plainName } from "./blocks";

/** YYYY-MM-DD; compared as text, which orders correctly thanks to the fixed widths. */
export const TimetableDate = LocalDate;
/** A date sent in a change: a day that exists. */
const InputDate = CalendarDate;
/** HH:MM, two digits each, no range check. */
export const TimetableTime = z.string().regex(/^\d{2}:\d{2}$/);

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
  name: z.string().min(1),
  active: z.boolean(),
  createdAt: z.string(),
  updatedAt: z.string(),
});
export type Timetable = z.infer<typeof Timetable>;

export const TimetableVersion = z.object({
  id: Id,
  timetableId: Id,
  validFrom: TimetableDate,
  validTo: TimetableDate.nullable(),
  copiedFromVersionId: Id.nullable(),
  createdBy: Id,
  createdAt: z.string(),
  updatedAt: z.string(),
});
export type TimetableVersion = z.infer<typeof TimetableVersion>;

export const TimetableEntry = z.object({
  id: Id,
  timetableVersionId: Id,
  entryType: TimetableEntryType,
  weekday: TimetableWeekday.nullable(),
  periodNumber: z.number().int().positive().nullable(),
  startTime: TimetableTime.nullable(),
  endTime: TimetableTime.nullable(),
  subject: z.string().min(1),
  room: z.string().nullable(),
  teacher: z.string().nullable(),
  note: z.string().nullable(),
  position: z.number().int().min(0),
});
export type TimetableEntry = z.infer<typeof TimetableEntry>;

export const TimetableSuspension = z.object({
  id: Id,
  timetableId: Id,
  from: TimetableDate,
  to: TimetableDate,
  reason: z.string().min(1),
  source: TimetableSuspensionSource,
});
export type TimetableSuspension = z.infer<typeof TimetableSuspension>;

export const EffectiveTimetable = z.object({
  date: TimetableDate,
  timetable: Timetable.nullable(),
  version: TimetableVersion.nullable(),
  entries: z.array(TimetableEntry),
  active: z.boolean(),
  inactiveReason: TimetableStatus.nullable(),
});
export type EffectiveTimetable = z.infer<typeof EffectiveTimetable>;

export const TimetableSummary = z.object({
  timetable: Timetable,
  personName: z.string(),
  status: TimetableStatus,
  currentVersion: TimetableVersion.nullable(),
  nextVersion: TimetableVersion.nullable(),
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

const trimmed = (min: number, max: number) => z.string().trim().min(min).max(max);
const optionalText = (max: number) => trimmed(0, max).nullable().optional();

const entryFields = {
  entryType: TimetableEntryType.default("LESSON"),
  weekday: TimetableWeekday.nullable().optional(),
  periodNumber: z.number().int().positive().nullable().optional(),
  startTime: TimetableTime.nullable().optional(),
  endTime: TimetableTime.nullable().optional(),
  subject: trimmed(1, 120).default("Pause"),
  room: optionalText(80),
  teacher: optionalText(120),
  note: optionalText(500),
  position: z.number().int().min(0).optional(),
};

type LessonFields = { entryType: TimetableEntryType; weekday?: unknown; startTime?: unknown; endTime?: unknown };

/** A lesson needs its day and both times; breaks need none of them. */
function requireLessonFields(entry: LessonFields, ctx: z.RefinementCtx) {
  if (entry.entryType !== "LESSON") return;
  const missing = (v: unknown) => v === undefined || v === null;
  if (missing(entry.weekday))
    ctx.addIssue({ code: "custom", path: ["weekday"], message: "weekday required for lessons" });
  if (missing(entry.startTime))
    ctx.addIssue({ code: "custom", path: ["startTime"], message: "startTime required for lessons" });
  if (missing(entry.endTime))
    ctx.addIssue({ code: "custom", path: ["endTime"], message: "endTime required for lessons" });
}

export const TimetableEntryInput = z.object(entryFields).superRefine(requireLessonFields);
export type TimetableEntryInput = z.input<typeof TimetableEntryInput>;

export const TimetableEntryUpdateInput = z.object({
  ...entryFields,
  entryType: TimetableEntryType.optional(),
  subject: trimmed(1, 120).optional(),
});
export type TimetableEntryUpdateInput = z.input<typeof TimetableEntryUpdateInput>;

/** A previewed entry: as sent for creation, with `periodNumber` and `position` always present. */
export const TimetablePreviewEntry = z
  .object({
    ...entryFields,
    periodNumber: z.number().int().positive().nullable(),
    position: z.number().int().min(0),
  })
  .superRefine(requireLessonFields);
export type TimetablePreviewEntry = z.output<typeof TimetablePreviewEntry>;

export const TimetableCsvPreview = z.object({
  entries: z.array(TimetablePreviewEntry),
  summary: z.object({
    entryCount: z.number().int().min(0),
    dayCount: z.number().int().min(0),
    subjectCount: z.number().int().min(0),
    warnings: z.array(z.string()),
    errors: z.array(z.string()),
  }),
});
export type TimetableCsvPreview = z.infer<typeof TimetableCsvPreview>;

export const TimetableCreateInput = z.object({ personId: Id, name: plainName(1, 160), validFrom: InputDate });
export const TimetableUpdateInput = z.object({ name: plainName(1, 160).optional(), active: z.boolean().optional() });
export const TimetableVersionCreateInput = z.object({ validFrom: InputDate });
export const TimetableVersionUpdateInput = z.object({ validTo: InputDate.nullable().optional() });
export const TimetableVersionCopyInput = z.object({ sourceVersionId: Id, validFrom: InputDate });
export const TimetableSuspensionInput = z.object({ from: InputDate, to: InputDate, reason: trimmed(1, 160) });
export const TimetableCsvPreviewInput = z.object({ csv: z.string() });
export const TimetableCsvImportInput = z.object({
  timetableId: Id.optional(),
  personId: Id.optional(),
  name: plainName(1, 160).optional(),
  validFrom: InputDate,
  csv: z.string().min(1),
});

// --- board widgets -------------------------------------------------------------------------

export const TimetableRenderData = z.object({
  availableTimetables: z.array(TimetableSummary),
  selectedTimetableId: z.string().min(1).nullable(),
  effective: EffectiveTimetable.nullable(),
  generatedAt: z.string(),
});
export type TimetableRenderData = z.infer<typeof TimetableRenderData>;

export const WebuntisLessonChange = z.object({
  code: z.string(),
  label: z.string().nullable(),
  kind: z.enum(["CANCELLED", "REPLACED", "IRREGULAR", "SHIFTED"]),
  info: z.string().nullable(),
});
export type WebuntisLessonChange = z.infer<typeof WebuntisLessonChange>;

const Minutes = z.number().int().min(0).max(1440);

export const WebuntisLesson = z.object({
  id: z.number().int(),
  date: TimetableDate,
  startMinutes: Minutes,
  endMinutes: Minutes,
  lessonNumber: z.number().int().nullable(),
  subject: z.string().nullable(),
  topic: z.string().nullable(),
  room: z.string().nullable(),
  teacher: z.string().nullable(),
  roomName: z.string().nullable().optional(),
  teacherName: z.string().nullable().optional(),
  change: WebuntisLessonChange.nullable(),
});
export type WebuntisLesson = z.infer<typeof WebuntisLesson>;

export const WebuntisDay = z.object({
  date: TimetableDate,
  weekday: TimetableWeekday.nullable(),
  lessons: z.array(WebuntisLesson),
});
export type WebuntisDay = z.infer<typeof WebuntisDay>;

export const WebuntisTimetableRenderData = z.object({
  days: z.array(WebuntisDay),
  schoolLabel: z.string().nullable(),
  className: z.string().nullable(),
  lastFetchedAt: z.string().nullable(),
  connectionOk: z.boolean(),
  generatedAt: z.string(),
});
export type WebuntisTimetableRenderData = z.infer<typeof WebuntisTimetableRenderData>;
