import type { Task } from "@pellora/contracts";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  ParentVerificationsView,
  type VerificationActions,
} from "../../../src/features/widgets/parent.verifications/ParentVerificationsWidget";
import { routine } from "./routineFixtures";

afterEach(cleanup);

const AT = "2026-03-02T06:00:00Z";
const task = (id: string, fields: Partial<Task> = {}): Task => ({
  id,
  templateId: null,
  familyId: "f1",
  titleSnapshot: `Aufgabe ${id}`,
  descriptionSnapshot: null,
  assigneeId: "u-mia",
  assigneeIds: ["u-mia"],
  dueAt: null,
  startsAt: null,
  status: "COMPLETED",
  verificationRequired: true,
  stars: 0,
  completedBy: "u-mia",
  verifiedBy: null,
  completedAt: AT,
  verifiedAt: null,
  createdAt: AT,
  updatedAt: AT,
  ...fields,
});
const profiles = [
  { id: "u-mia", displayName: "Mia" },
  { id: "u-tom", displayName: "Tom" },
];

const parent = (over: Partial<VerificationActions> = {}): VerificationActions => ({
  sessionToken: "tok",
  sessionUserId: "u-anna",
  canVerifyTasks: true,
  canDeleteTasks: true,
  onRequestParentAuth: vi.fn(async () => true),
  onVerifyParentTask: vi.fn(async () => true),
  onVerifyParentRoutine: vi.fn(async () => false),
  onDeleteTask: vi.fn(async () => true),
  deleteTaskPending: false,
  taskVerifyPending: false,
  ...over,
});

const data = (tasks: Task[], routines = [routine("r1", [true], { assigneeId: "u-tom" })]) => ({
  tasks,
  routines,
  generatedAt: AT,
});

describe("ParentVerificationsView", () => {
  it("shows the loading text without content", () => {
    render(<ParentVerificationsView renderData={null} actions={parent()} profiles={profiles} />);
    expect(screen.getByText("Bestätigungen werden geladen.")).toBeTruthy();
  });

  it("shows the empty text when nothing waits", () => {
    render(<ParentVerificationsView renderData={data([], [])} actions={parent()} profiles={profiles} />);
    expect(screen.getByTestId("verification-empty").textContent).toBe("Keine offenen Bestätigungen.");
  });

  it.each([
    ["outside a board", null],
    [
      "a board without a parent",
      { ...parent(), sessionToken: null, sessionUserId: null, canVerifyTasks: false, canDeleteTasks: false },
    ],
  ])("%s: the login banner, grey cards, no buttons", (_what, actions) => {
    render(<ParentVerificationsView renderData={data([task("t1")])} actions={actions} profiles={profiles} />);
    expect(screen.getByTestId("parent-verifications-auth-required").textContent).toContain(
      "Eltern-Anmeldung erforderlich",
    );
    expect(screen.getByTestId("parent-verification-task-t1").className).toContain("bg-slate-50");
    expect(screen.queryByTestId("verification-accept-task-t1")).toBeNull();
    expect(screen.queryByTestId("verification-accept-routine-r1")).toBeNull();
    expect(screen.queryByTestId("parent-verification-delete-task-t1")).toBeNull();
  });

  it("asks for a parent from the banner", () => {
    const actions = parent({ canVerifyTasks: false });
    render(<ParentVerificationsView renderData={data([])} actions={actions} profiles={profiles} />);
    fireEvent.click(screen.getByTestId("parent-verifications-login-button"));
    expect(actions.onRequestParentAuth).toHaveBeenCalledOnce();
  });

  it.each([
    ["a task without a template, worth 2 stars", task("t1", { stars: 2 }), true, "2", "Mia"],
    ["a template task, confirmed without stars", task("t1", { templateId: "tpl" }), false, null, "Mia"],
    [
      "a claimed task names only who claimed it",
      task("t1", { assigneeId: "u-tom", assigneeIds: ["u-mia", "u-tom"], verificationRequired: false, stars: 1 }),
      true,
      "1",
      "Tom",
    ],
    [
      "an open offer names every candidate, strangers as unknown",
      task("t1", { assigneeId: null, assigneeIds: ["u-mia", "u-x"] }),
      true,
      null,
      "Mia, Unbekannt",
    ],
  ] as const)("%s", async (_what, t, deletable, stars, names) => {
    const actions = parent();
    render(<ParentVerificationsView renderData={data([t])} actions={actions} profiles={profiles} />);
    const card = screen.getByTestId("parent-verification-task-t1");
    expect(card.textContent).toContain(`Zugewiesen: ${names}`);
    expect(screen.queryByTestId("parent-verification-stars-t1")?.textContent ?? null).toBe(stars);
    expect(screen.queryByTestId("parent-verification-delete-task-t1") !== null).toBe(deletable);

    fireEvent.click(screen.getByTestId("verification-accept-task-t1"));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).queryByText("Vergib Sterne für diese Aufgabe.") !== null).toBe(t.templateId === null);
    fireEvent.click(within(dialog).getByRole("button", { name: /Bestätigen/ }));
    expect(actions.onVerifyParentTask).toHaveBeenCalledOnce();
    expect(actions.onVerifyParentTask).toHaveBeenCalledWith("t1", 0);
    expect(card.textContent).toContain("Akzeptiert");
    expect((screen.getByTestId("verification-accept-task-t1") as HTMLButtonElement).disabled).toBe(true);
  });

  it("accepts a routine at once with the mark kept when the call fails", () => {
    const actions = parent();
    render(<ParentVerificationsView renderData={data([])} actions={actions} profiles={profiles} />);
    const card = screen.getByTestId("parent-verification-routine-r1");
    expect(card.className).toContain("bg-sky-50");
    expect(card.textContent).toContain("Zugewiesen: Tom");
    fireEvent.click(screen.getByTestId("verification-accept-routine-r1"));
    expect(actions.onVerifyParentRoutine).toHaveBeenCalledWith("r1");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(card.textContent).toContain("Akzeptiert");
    expect(card.className).toContain("bg-emerald-50");
    expect((screen.getByTestId("verification-accept-routine-r1") as HTMLButtonElement).disabled).toBe(true);
  });

  it("deletes a task after its confirmation", async () => {
    const actions = parent();
    render(<ParentVerificationsView renderData={data([task("t1")])} actions={actions} profiles={profiles} />);
    fireEvent.click(screen.getByTestId("parent-verification-delete-task-t1"));
    const dialog = await screen.findByRole("dialog");
    expect(dialog.textContent).toContain('Möchtest du die Aufgabe "Aufgabe t1" wirklich löschen?');
    fireEvent.click(within(dialog).getByRole("button", { name: "Löschen" }));
    expect(actions.onDeleteTask).toHaveBeenCalledWith("t1");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
