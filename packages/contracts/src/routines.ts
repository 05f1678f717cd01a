// Records of routines: a person's routine of the day with its steps, the widgets' contents that
// list them, and the routine templates.
import { z } from "zod/mini";

import { DateTime, Id, wholeNumber } from "./blocks";
import { Task } from "./tasks";

/** A time of day, "HH:MM" with hours 00-23. */
export const TimeOfDay = z.string().check(z.regex(/^([01]\d|2[0-3]):[0-5]\d$/, "Ungültige Uhrzeit (HH:MM erwartet)"));

export const RoutineStatus = z.enum(["OPEN", "IN_PROGRESS", "COMPLETED", "VERIFIED", "CANCELLED"]);
export type RoutineStatus = z.infer<typeof RoutineStatus>;

export const RoutineVisibility = z.enum(["hidden", "active", "overdue"]);

export const RoutineStep = z.object({
  id: Id,
  routineInstanceId: Id,
  stepTemplateId: z.nullable(Id),
  titleSnapshot: z.string(),
  position: z.number().check(z.int()),
  required: z.boolean(),
  completed: z.boolean(),
  completedAt: z.nullable(DateTime),
});
export type RoutineStep = z.infer<typeof RoutineStep>;

export const RoutineInstance = z.object({
  id: Id,
  routineTemplateId: z.nullable(Id),
  familyId: Id,
  assigneeId: Id,
  titleSnapshot: z.string(),
  scheduledFor: DateTime,
  status: RoutineStatus,
  verificationRequired: z.boolean(),
  visibleFromTime: z.nullable(TimeOfDay),
  visibleUntilTime: z.nullable(TimeOfDay),
  startedAt: z.nullable(DateTime),
  completedAt: z.nullable(DateTime),
  verifiedAt: z.nullable(DateTime),
  completedBy: z.nullable(Id),
  verifiedBy: z.nullable(Id),
  visibilityState: RoutineVisibility,
  createdAt: DateTime,
  updatedAt: DateTime,
  steps: z.array(RoutineStep),
});
export type RoutineInstance = z.infer<typeof RoutineInstance>;

/** Body of a routine's confirmation: the confirming person. */
export const RoutineVerifyInput = z.object({ userId: Id });

const Progress = z.object({ completed: wholeNumber(0), total: wholeNumber(0) });

/** Content of a `routines.today` widget; the routines in the order the core chose. */
export const RoutinesTodayRenderData = z.object({
  routines: z.array(RoutineInstance),
  progress: Progress,
  generatedAt: z.string(),
});
export type RoutinesTodayRenderData = z.infer<typeof RoutinesTodayRenderData>;

/** Content of a `parent.verifications` widget: what waits for a parent's confirmation. */
export const ParentVerificationsRenderData = z.object({
  tasks: z.array(Task),
  routines: z.array(RoutineInstance),
  generatedAt: z.string(),
});
export type ParentVerificationsRenderData = z.infer<typeof ParentVerificationsRenderData>;
