// Records of tasks.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { z } from "zod";

import { areaRecord } from "./areaRecord";
import { DateTime, Id, wholeNumber } from "./blocks";

export const Task = areaRecord();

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
