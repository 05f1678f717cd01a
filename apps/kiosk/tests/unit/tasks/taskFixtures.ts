// Tasks for the tasks widget's tests: a complete record from the fields a case cares about.
import type { Task } from "@pellora/contracts";

const STAMP = "2026-03-04T07:00:00+01:00";

export function makeTask(fields: Partial<Task> & Pick<Task, "id">): Task {
  return {
    templateId: null,
    familyId: "f1",
    titleSnapshot: `Aufgabe ${fields.id}`,
    descriptionSnapshot: null,
    assigneeId: "mia",
    assigneeIds: ["mia"],
    dueAt: null,
    startsAt: null,
    status: "OPEN",
    verificationRequired: true,
    stars: 0,
    completedBy: null,
    verifiedBy: null,
    completedAt: null,
    verifiedAt: null,
    createdAt: STAMP,
    updatedAt: STAMP,
    ...fields,
  };
}
