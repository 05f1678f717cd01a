// Routine templates: the people, recurrence, time of visibility and ordered steps from which
// the core makes each day's routines.
import { z } from "zod";

import { DateTime, Id, plainTitle, wholeNumber } from "./blocks";

/** The weekday codes of a rule's BYDAY part, Monday first: index 0 is ISO weekday 1. */
export const RRULE_DAY_CODES = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"] as const;
export type RruleDayCode = (typeof RRULE_DAY_CODES)[number];

/** A time of day, "HH:MM" on the 24-hour clock. */
export const RoutineTimeOfDay = z.string().regex(/^([01]\d|2[0-3]):[0-5]\d$/, "Ungültige Uhrzeit (HH:MM erwartet)");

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
  description: z.string().nullable(),
  assigneeIds: z.array(Id),
  recurrenceRule: z.string().nullable(),
  verificationRequired: z.boolean(),
  visibleFromTime: RoutineTimeOfDay.nullable(),
  visibleUntilTime: RoutineTimeOfDay.nullable(),
  active: z.boolean(),
  createdBy: Id,
  createdAt: DateTime,
  updatedAt: DateTime,
  steps: z.array(RoutineStepTemplate),
});
export type RoutineTemplate = z.infer<typeof RoutineTemplate>;

const stepInput = z.object({
  title: z.string().trim().min(1),
  required: z.boolean().default(true),
});

/** Body of a new routine template. */
export const RoutineTemplateInput = z.object({
  title: plainTitle(1, 160),
  description: z.string().trim().max(2000).nullable().optional(),
  assigneeIds: z.array(Id).min(1),
  recurrenceRule: z.string().nullable().optional(),
  verificationRequired: z.boolean().default(false),
  visibleFromTime: RoutineTimeOfDay.nullable().optional(),
  visibleUntilTime: RoutineTimeOfDay.nullable().optional(),
  active: z.boolean().default(true),
  steps: z.array(stepInput).min(1),
});
export type RoutineTemplateInput = z.input<typeof RoutineTemplateInput>;

/** Body of a change to a routine template: any field may be left out. */
export const RoutineTemplateUpdateInput = z.object({
  title: RoutineTemplateInput.shape.title.optional(),
  description: RoutineTemplateInput.shape.description,
  assigneeIds: RoutineTemplateInput.shape.assigneeIds.optional(),
  recurrenceRule: RoutineTemplateInput.shape.recurrenceRule,
  verificationRequired: z.boolean().optional(),
  visibleFromTime: RoutineTemplateInput.shape.visibleFromTime,
  visibleUntilTime: RoutineTemplateInput.shape.visibleUntilTime,
  active: z.boolean().optional(),
  steps: RoutineTemplateInput.shape.steps.optional(),
});
export type RoutineTemplateUpdateInput = z.input<typeof RoutineTemplateUpdateInput>;
