import { describe, expect, it } from "vitest";

import { Task, TaskCreateInput, TasksTodayRenderData, TaskUpdateInput, TaskVerifyInput } from "../src";

const STAMP = "2026-03-04T07:00:00+01:00";
const task = {
  id: "t1",
  templateId: null,
  familyId: "f1",
  titleSnapshot: "Zimmer aufräumen",
  descriptionSnapshot: null,
  assigneeId: "u1",
  assigneeIds: ["u1"],
  dueAt: null,
  startsAt: STAMP,
  status: "OPEN",
  verificationRequired: true,
  stars: 2,
  completedBy: null,
  verifiedBy: null,
  completedAt: null,
  verifiedAt: null,
  createdAt: STAMP,
  updatedAt: STAMP,
};

describe("Task", () => {
  it("reads a task and drops unknown fields", () => {
    expect(Task.parse({ ...task, extra: 1 })).toEqual(task);
  });

  it.each([
    ["four stars", { stars: 4 }],
    ["half a star", { stars: 1.5 }],
    ["an empty title", { titleSnapshot: "" }],
    ["an unknown status", { status: "DONE" }],
    ["a due time without seconds", { dueAt: "2026-03-04T18:00+01:00" }],
    ["no candidates list", { assigneeIds: undefined }],
  ])("fails with %s", (_name, change) => {
    expect(Task.safeParse({ ...task, ...change }).success).toBe(false);
  });

  it("today's widget content needs its tasks and its progress", () => {
    const data = { tasks: [task], progress: { completed: 0, total: 1 }, generatedAt: STAMP };
    expect(TasksTodayRenderData.parse(data).tasks).toHaveLength(1);
    expect(TasksTodayRenderData.safeParse({ ...data, progress: { completed: -1, total: 1 } }).success).toBe(false);
  });
});

describe("task bodies", () => {
  it("a new task is trimmed, needs somebody and waits for confirmation unless told", () => {
    expect(TaskCreateInput.parse({ title: "  Müll  ", assigneeId: "u1" })).toEqual({
      title: "Müll",
      assigneeId: "u1",
      verificationRequired: true,
    });
    const nobody = TaskCreateInput.safeParse({ title: "Müll", assigneeIds: [] });
    expect(nobody.success).toBe(false);
    expect(nobody.error?.issues.map((i) => i.message)).toContain("ASSIGNEE_REQUIRED");
    expect(TaskCreateInput.safeParse({ title: "x".repeat(161), assigneeId: "u1" }).success).toBe(false);
  });

  it("a change has no defaults and a confirmation may leave the stars out", () => {
    expect(TaskUpdateInput.parse({})).toEqual({});
    expect(TaskVerifyInput.parse({})).toEqual({});
    expect(TaskVerifyInput.safeParse({ stars: 4 }).success).toBe(false);
  });
});
