// Routine templates: the people, recurrence, time of visibility and ordered steps from which
// the core makes each day's routines.
import { z } from "zod/mini";

import { DateTime, Id, plainTitle, wholeNumber } from "./blocks";

/** The weekday codes of a rule's BYDAY part, Monday first: index 0 is ISO weekday 1. */
export const RRULE_DAY_CODES = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"] as const;
export type RruleDayCode = (typeof RRULE_DAY_CODES)[number];

/** A time of day, "HH:MM" on the 24-hour clock. */
export const RoutineTimeOfDay = z
  .string()
  .check(z.regex(/^([01]\d|2[0-3]):[0-5]\d$/, "Ungültige Uhrzeit (HH:MM erwartet)"));

export const RoutineStepTemplate = z.object({
  id: Id,
  routineTemplateId: Id,
  title: z.string(),
  position: wholeNumber(0),
  required: z.boolean(),
});
export type RoutineStepTemplate = z.infer<typeof RoutineStepTemplate>;

export const RoutineTemplate = z.object({
  id: Id,
  familyId: Id,
  title: z.string(),
  description: z.nullable(z.string()),
  assigneeIds: z.array(Id),
  recurrenceRule: z.nullable(z.string()),
  verificationRequired: z.boolean(),
  visibleFromTime: z.nullable(RoutineTimeOfDay),
  visibleUntilTime: z.nullable(RoutineTimeOfDay),
  active: z.boolean(),
  createdBy: Id,
  createdAt: DateTime,
  updatedAt: DateTime,
  steps: z.array(RoutineStepTemplate),
});
export type RoutineTemplate = z.infer<typeof RoutineTemplate>;

/** The longest title of a routine or of one of its steps. */
export const ROUTINE_TITLE_MAX = 160;
/** The most steps a routine has: a checklist a child works through, not a list without end. */
export const ROUTINE_STEPS_MAX = 50;

const stepInput = z.object({
  title: plainTitle(1, ROUTINE_TITLE_MAX),
  required: z._default(z.boolean(), true),
});

/** Body of a new routine template. */
export const RoutineTemplateInput = z.object({
  title: plainTitle(1, ROUTINE_TITLE_MAX),
  description: z.optional(z.nullable(z.string().check(z.trim(), z.maxLength(2000)))),
  assigneeIds: z.array(Id).check(z.minLength(1)),
  recurrenceRule: z.optional(z.nullable(z.string())),
  verificationRequired: z._default(z.boolean(), false),
  visibleFromTime: z.optional(z.nullable(RoutineTimeOfDay)),
  visibleUntilTime: z.optional(z.nullable(RoutineTimeOfDay)),
  active: z._default(z.boolean(), true),
  steps: z.array(stepInput).check(z.minLength(1), z.maxLength(ROUTINE_STEPS_MAX)),
});
export type RoutineTemplateInput = z.input<typeof RoutineTemplateInput>;

/** Body of a change to a routine template: any field may be left out. */
export const RoutineTemplateUpdateInput = z.object({
  title: z.optional(RoutineTemplateInput.shape.title),
  description: RoutineTemplateInput.shape.description,
  assigneeIds: z.optional(RoutineTemplateInput.shape.assigneeIds),
  recurrenceRule: RoutineTemplateInput.shape.recurrenceRule,
  verificationRequired: z.optional(z.boolean()),
  visibleFromTime: RoutineTemplateInput.shape.visibleFromTime,
  visibleUntilTime: RoutineTemplateInput.shape.visibleUntilTime,
  active: z.optional(z.boolean()),
  steps: z.optional(RoutineTemplateInput.shape.steps),
});
export type RoutineTemplateUpdateInput = z.input<typeof RoutineTemplateUpdateInput>;
