// Records of tasks: the task itself, the bodies that create, change and confirm one, the
// content of the "today's tasks" widget, and the task templates.
import { z } from "zod/mini";

import { DateTime, Id, plainTitle, wholeNumber } from "./blocks";

export const TaskStatus = z.enum(["OPEN", "COMPLETED", "VERIFIED", "CANCELLED"]);
export type TaskStatus = z.infer<typeof TaskStatus>;

/** Stars a task is worth or a confirmation awards. */
export const TaskStars = wholeNumber(0, 3);

export const Task = z.object({
  id: Id,
  templateId: z.nullable(Id),
  familyId: Id,
  titleSnapshot: z.string().check(z.minLength(1)),
  descriptionSnapshot: z.nullable(z.string()),
  assigneeId: z.nullable(Id),
  assigneeIds: z.array(Id),
  dueAt: z.nullable(DateTime),
  startsAt: z.nullable(DateTime),
  status: TaskStatus,
  verificationRequired: z.boolean(),
  stars: TaskStars,
  completedBy: z.nullable(Id),
  verifiedBy: z.nullable(Id),
  completedAt: z.nullable(DateTime),
  verifiedAt: z.nullable(DateTime),
  createdAt: DateTime,
  updatedAt: DateTime,
  /**
   * The person who made the task. A task that does not say so counts as made by somebody else:
   * it is never one's own task to confirm.
   */
  createdBy: z.optional(z.nullable(Id)),
});
export type Task = z.infer<typeof Task>;

const taskFields = {
  title: plainTitle(1, 160),
  description: z.optional(z.nullable(z.string().check(z.trim(), z.maxLength(2000)))),
  assigneeId: z.optional(Id),
  assigneeIds: z.optional(z.array(Id).check(z.minLength(1))),
  dueAt: z.optional(z.nullable(DateTime)),
  startsAt: z.optional(z.nullable(DateTime)),
  stars: z.optional(TaskStars),
};

/** Body of a new task: somebody must be named, alone or as candidates ("ASSIGNEE_REQUIRED"). */
export const TaskCreateInput = z
  .object({ ...taskFields, verificationRequired: z._default(z.boolean(), true) })
  .check(z.refine((t) => Boolean(t.assigneeId) || (t.assigneeIds?.length ?? 0) > 0, { message: "ASSIGNEE_REQUIRED" }));
export type TaskCreateInput = z.input<typeof TaskCreateInput>;

/** Body of a change to a task: only the fields that change, without defaults. */
export const TaskUpdateInput = z.object({
  ...taskFields,
  title: z.optional(taskFields.title),
  verificationRequired: z.optional(z.boolean()),
});
export type TaskUpdateInput = z.infer<typeof TaskUpdateInput>;

/** Body of a confirmation: the stars awarded, or none for the task's own. */
export const TaskVerifyInput = z.object({ stars: z.optional(TaskStars) });
export type TaskVerifyInput = z.infer<typeof TaskVerifyInput>;

/** Content of a `tasks.today` widget; the tasks in the order the core chose. */
export const TasksTodayRenderData = z.object({
  tasks: z.array(Task),
  progress: z.object({ completed: wholeNumber(0), total: wholeNumber(0) }),
  generatedAt: z.string(),
});
export type TasksTodayRenderData = z.infer<typeof TasksTodayRenderData>;

// Task templates: declared for the core's answers; no screen reads them.
const trimmed = (min: number, max: number) => z.string().check(z.trim(), z.minLength(min), z.maxLength(max));

export const TaskPriority = z.enum(["LOW", "NORMAL", "HIGH"]);

export const TaskTemplate = z.object({
  id: Id,
  familyId: Id,
  title: z.string(),
  description: z.nullable(z.string()),
  defaultAssigneeId: z.nullable(Id),
  recurrenceRule: z.nullable(z.string()),
  verificationRequired: z.boolean(),
  stars: wholeNumber(0, 3),
  priority: TaskPriority,
  category: z.nullable(z.string()),
  active: z.boolean(),
  startsAt: z.nullable(DateTime),
  endsAt: z.nullable(DateTime),
  createdBy: Id,
  createdAt: DateTime,
  updatedAt: DateTime,
});
export type TaskTemplate = z.infer<typeof TaskTemplate>;

export const TaskTemplateInput = z.object({
  title: z.optional(trimmed(1, 160)),
  description: z.optional(z.nullable(trimmed(0, 2000))),
  defaultAssigneeId: z.optional(z.nullable(Id)),
  recurrenceRule: z.optional(z.nullable(z.string())),
  verificationRequired: z._default(z.boolean(), false),
  stars: z.optional(wholeNumber(0, 3)),
  priority: z._default(TaskPriority, "NORMAL"),
  category: z.optional(z.nullable(trimmed(0, 80))),
  active: z._default(z.boolean(), true),
  startsAt: z.optional(z.nullable(DateTime)),
  endsAt: z.optional(z.nullable(DateTime)),
});
export type TaskTemplateInput = z.input<typeof TaskTemplateInput>;
