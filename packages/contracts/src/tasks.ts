// Records of tasks: the task itself, the bodies that create, change and confirm one, the
// content of the "today's tasks" widget, and the task templates.
import { z } from "zod";

import { DateTime, Id, plainTitle, wholeNumber } from "./blocks";

export const TaskStatus = z.enum(["OPEN", "COMPLETED", "VERIFIED", "CANCELLED"]);
export type TaskStatus = z.infer<typeof TaskStatus>;

/** Stars a task is worth or a confirmation awards. */
export const TaskStars = wholeNumber(0, 3);

export const Task = z.object({
  id: Id,
  templateId: Id.nullable(),
  familyId: Id,
  titleSnapshot: z.string().min(1),
  descriptionSnapshot: z.string().nullable(),
  assigneeId: Id.nullable(),
  assigneeIds: z.array(Id),
  dueAt: DateTime.nullable(),
  startsAt: DateTime.nullable(),
  status: TaskStatus,
  verificationRequired: z.boolean(),
  stars: TaskStars,
  completedBy: Id.nullable(),
  verifiedBy: Id.nullable(),
  completedAt: DateTime.nullable(),
  verifiedAt: DateTime.nullable(),
  createdAt: DateTime,
  updatedAt: DateTime,
});
export type Task = z.infer<typeof Task>;

const taskFields = {
  title: plainTitle(1, 160),
  description: z.string().trim().max(2000).nullable().optional(),
  assigneeId: Id.optional(),
  assigneeIds: z.array(Id).min(1).optional(),
  dueAt: DateTime.nullable().optional(),
  startsAt: DateTime.nullable().optional(),
  stars: TaskStars.optional(),
};

/** Body of a new task: somebody must be named, alone or as candidates ("ASSIGNEE_REQUIRED"). */
export const TaskCreateInput = z
  .object({ ...taskFields, verificationRequired: z.boolean().default(true) })
  .refine((t) => Boolean(t.assigneeId) || (t.assigneeIds?.length ?? 0) > 0, { message: "ASSIGNEE_REQUIRED" });
export type TaskCreateInput = z.input<typeof TaskCreateInput>;

/** Body of a change to a task: only the fields that change, without defaults. */
export const TaskUpdateInput = z.object({
  ...taskFields,
  title: taskFields.title.optional(),
  verificationRequired: z.boolean().optional(),
});
export type TaskUpdateInput = z.infer<typeof TaskUpdateInput>;

/** Body of a confirmation: the stars awarded, or none for the task's own. */
export const TaskVerifyInput = z.object({ stars: TaskStars.optional() });
export type TaskVerifyInput = z.infer<typeof TaskVerifyInput>;

/** Content of a `tasks.today` widget; the tasks in the order the core chose. */
export const TasksTodayRenderData = z.object({
  tasks: z.array(Task),
  progress: z.object({ completed: wholeNumber(0), total: wholeNumber(0) }),
  generatedAt: z.string(),
});
export type TasksTodayRenderData = z.infer<typeof TasksTodayRenderData>;

// Task templates: declared for the core's answers; no screen reads them.
const trimmed = (min: number, max: number) => z.string().trim().min(min).max(max);

export const TaskPriority = z.enum(["LOW", "NORMAL", "HIGH"]);

export const TaskTemplate = z.object({
  id: Id,
  familyId: Id,
  title: z.string(),
  description: z.string().nullable(),
  defaultAssigneeId: Id.nullable(),
  recurrenceRule: z.string().nullable(),
  verificationRequired: z.boolean(),
  stars: wholeNumber(0, 3),
  priority: TaskPriority,
  category: z.string().nullable(),
  active: z.boolean(),
  startsAt: DateTime.nullable(),
  endsAt: DateTime.nullable(),
  createdBy: Id,
  createdAt: DateTime,
  updatedAt: DateTime,
});
export type TaskTemplate = z.infer<typeof TaskTemplate>;

export const TaskTemplateInput = z.object({
  title: trimmed(1, 160).optional(),
  description: trimmed(0, 2000).nullable().optional(),
  defaultAssigneeId: Id.nullable().optional(),
  recurrenceRule: z.string().nullable().optional(),
  verificationRequired: z.boolean().default(false),
  stars: wholeNumber(0, 3).optional(),
  priority: TaskPriority.default("NORMAL"),
  category: trimmed(0, 80).nullable().optional(),
  active: z.boolean().default(true),
  startsAt: DateTime.nullable().optional(),
  endsAt: DateTime.nullable().optional(),
});
export type TaskTemplateInput = z.input<typeof TaskTemplateInput>;
