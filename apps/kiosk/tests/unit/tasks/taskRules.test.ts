import { describe, expect, it } from "vitest";

import {
  namesOf,
  resolveTaskActions,
  splitTodayTasks,
  type TaskRowRules,
  taskRowRules,
  type TaskWidgetActions,
} from "../../../src/features/widgets/tasks.today/taskRules";
import { makeTask } from "./taskFixtures";

describe("which list a task goes to", () => {
  it("drops cancelled tasks and keeps open tasks with several candidates apart, in order", () => {
    const tasks = [
      makeTask({ id: "a" }),
      makeTask({ id: "grab", assigneeId: null, assigneeIds: ["mia", "tom"] }),
      makeTask({ id: "gone", status: "CANCELLED" }),
      makeTask({ id: "single", assigneeId: null, assigneeIds: ["mia"] }),
      makeTask({ id: "none", assigneeId: null, assigneeIds: [] }),
      makeTask({ id: "done-grab", status: "COMPLETED", assigneeId: null, assigneeIds: ["mia", "tom"] }),
      makeTask({ id: "grab2", assigneeId: null, assigneeIds: ["tom", "mia", "anna"] }),
    ];
    const { main, claimable } = splitTodayTasks(tasks);
    expect(main.map((t) => t.id)).toEqual(["a", "single", "none", "done-grab"]);
    expect(claimable.map((t) => t.id)).toEqual(["grab", "grab2"]);
  });
});

describe("row rules", () => {
  const parent = { canVerifyTasks: true, canDeleteTasks: true, sessionToken: "t", sessionUserId: "anna" };
  const child = { canVerifyTasks: false, sessionToken: "t", sessionUserId: "mia" };
  const ownVerifier = { ...child, canVerifyOwnCreatedTasks: true };
  const noComplete = { ...child, canCompleteTasks: false };
  const waiting = { status: "COMPLETED" as const, verificationRequired: true };

  const cases: [string, Partial<TaskWidgetActions> | null, Parameters<typeof makeTask>[0], Partial<TaskRowRules>][] = [
    [
      "an open task of one's own",
      child,
      { id: "t" },
      { waiting: false, locked: false, actionDisabled: false, showConfirm: false },
    ],
    [
      "a task waiting for a parent, seen by the child",
      child,
      { id: "t", ...waiting },
      { waiting: true, actionDisabled: false, showConfirm: false },
    ],
    [
      "a task waiting for a parent, seen by a parent",
      parent,
      { id: "t", ...waiting },
      { waiting: true, showConfirm: true, ownPath: false, showDelete: true },
    ],
    [
      "a completed task without confirmation",
      parent,
      { id: "t", status: "COMPLETED", verificationRequired: false },
      { waiting: false, actionDisabled: true, showConfirm: false },
    ],
    ["a confirmed task", child, { id: "t", status: "VERIFIED" }, { actionDisabled: true }],
    [
      "without task.complete, an assigned open task is locked",
      noComplete,
      { id: "t" },
      { locked: true, actionDisabled: true },
    ],
    ["without task.complete, a waiting task is locked", noComplete, { id: "t", ...waiting }, { locked: true }],
    [
      "without task.complete, a task to take over is not",
      noComplete,
      { id: "t", assigneeId: null },
      { locked: false, actionDisabled: false },
    ],
    [
      "an own task of one's own making is confirmed on the own path",
      ownVerifier,
      { id: "t", ...waiting, createdBy: "mia" },
      { ownCreated: true, showConfirm: true, ownPath: true, showDelete: false },
    ],
    [
      "a parent's task is no own task",
      ownVerifier,
      { id: "t", ...waiting, templateId: "tpl", createdBy: "mia" },
      { ownCreated: false, showConfirm: false },
    ],
    [
      "a one-off task a parent made for the child is no own task",
      ownVerifier,
      { id: "t", ...waiting, createdBy: "anna" },
      { ownCreated: false, showConfirm: false, ownPath: false },
    ],
    [
      "a task that does not say who made it is no own task",
      ownVerifier,
      { id: "t", ...waiting, createdBy: null },
      { ownCreated: false, showConfirm: false },
    ],
    [
      "a task made by the child for somebody else is no own task",
      ownVerifier,
      { id: "t", ...waiting, assigneeId: "tom", createdBy: "mia" },
      { ownCreated: false, showConfirm: false },
    ],
    [
      "outside a session nothing is one's own",
      { ...ownVerifier, sessionUserId: null },
      { id: "t", ...waiting, assigneeId: null, createdBy: null },
      { ownCreated: false, showConfirm: false },
    ],
    [
      "with the verify right the own path is not taken",
      { ...ownVerifier, canVerifyTasks: true },
      { id: "t", ...waiting, createdBy: "mia" },
      { ownCreated: true, ownPath: false },
    ],
    [
      "no delete without the verify right, whatever canDeleteTasks says",
      { ...child, canDeleteTasks: true },
      { id: "t" },
      { showDelete: false },
    ],
    [
      "a pending completion disables every action button",
      { ...child, taskCompletePending: true },
      { id: "t" },
      { actionDisabled: true },
    ],
    [
      "a pending grab does too",
      { ...child, taskClaimPending: true },
      { id: "t", ...waiting },
      { actionDisabled: true },
    ],
    [
      "outside a board: completing allowed, nothing to confirm or delete",
      null,
      { id: "t", ...waiting },
      { locked: false, showConfirm: false, showDelete: false },
    ],
  ];
  it.each(cases)("%s", (_name, actions, task, want) => {
    expect(taskRowRules(makeTask(task), resolveTaskActions(actions))).toMatchObject(want);
  });

  it("outside a board the delete right follows the verify right", () => {
    expect(resolveTaskActions(null)).toMatchObject({
      canVerifyTasks: false,
      canDeleteTasks: false,
      canCompleteTasks: true,
    });
    expect(resolveTaskActions({ canVerifyTasks: true }).canDeleteTasks).toBe(true);
    expect(resolveTaskActions({ canVerifyTasks: true, canDeleteTasks: false }).canDeleteTasks).toBe(false);
  });
});

describe("names and data", () => {
  const profiles = [
    { id: "mia", displayName: "Mia" },
    { id: "tom", displayName: "Tom" },
  ];
  it.each([
    [["mia", "tom"], "Mia, Tom"],
    [["x", "y"], "Unbekannt, Unbekannt"],
    [[], "Niemand"],
  ])("%o are named %s", (ids, names) => {
    expect(namesOf(ids, profiles)).toBe(names);
  });
});
