import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.hoisted(() => {
  process.env.TZ = "Europe/Berlin";
});

import type { Task } from "@pellora/contracts";

import type { TaskWidgetActions } from "../../../src/features/widgets/tasks.today/taskRules";
import { TasksTodayView } from "../../../src/features/widgets/tasks.today/TasksTodayView";
import { makeTask } from "./taskFixtures";

afterEach(cleanup);

const profiles = [
  { id: "mia", displayName: "Mia" },
  { id: "tom", displayName: "Tom" },
];

function handlers() {
  return {
    onCompleteTask: vi.fn(),
    onReopenTaskCompletion: vi.fn(),
    onClaimTask: vi.fn(),
    onCreateSelfTask: vi.fn(),
    onVerifyParentTask: vi.fn(),
    onVerifyOwnCreatedTask: vi.fn(),
    onDeleteTask: vi.fn(),
    onRequireActionAuth: vi.fn(async () => true),
    onRequestParentAuth: vi.fn(async () => true),
  };
}

function show(
  tasks: Task[],
  actions: Partial<TaskWidgetActions> | null,
  progress = { completed: 1, total: tasks.length },
) {
  const renderData = { tasks, progress, generatedAt: "2026-03-04T07:00:00Z" };
  return render(<TasksTodayView renderData={renderData} actions={actions} profiles={profiles} />);
}

const byTestId = (id: string) => screen.getByTestId(id);
/** Lets the promise of a login question settle. */
const settle = () => act(async () => {});

describe("list and rows", () => {
  it("waits while the core has no content", () => {
    render(<TasksTodayView renderData={null} actions={null} profiles={[]} />);
    expect(screen.getByText("Aufgaben werden geladen.")).toBeTruthy();
  });

  it("shows progress, the rows with their states and the tasks to grab", () => {
    const h = handlers();
    show(
      [
        makeTask({ id: "room", titleSnapshot: "Zimmer aufräumen", stars: 2, dueAt: "2026-03-04T18:00:00+01:00" }),
        makeTask({ id: "trash", templateId: "tpl", status: "COMPLETED", stars: 1 }),
        makeTask({ id: "table", status: "VERIFIED", stars: 3, verificationRequired: false }),
        makeTask({ id: "dishes", titleSnapshot: "Spülmaschine", assigneeId: null, assigneeIds: ["mia", "ghost"] }),
        makeTask({ id: "gone", status: "CANCELLED" }),
      ],
      { ...h, sessionToken: "t", sessionUserId: "mia" },
      { completed: 2, total: 4 },
    );
    expect(byTestId("tasks-progress").textContent).toBe("2 / 4 erledigt");
    expect(screen.queryByTestId("task-create-self-button")).toBeNull();
    expect(screen.queryByTestId("task-row-gone")).toBeNull();

    const room = byTestId("task-row-room");
    expect(room.dataset.state).toBe("OPEN");
    expect(within(room).getByText("Bis Mi., 04.03., 18:00")).toBeTruthy();
    expect(within(room).getByText("Erledigt markieren")).toBeTruthy();
    expect(byTestId("task-stars-room").textContent).toBe("2");
    expect(byTestId("task-action-room").getAttribute("aria-label")).toBe("Aufgabe erledigt markieren");

    expect(byTestId("task-parent-label-trash").textContent).toBe("Elternaufgabe");
    expect(byTestId("task-status-trash").dataset.state).toBe("waiting-verification");
    expect(byTestId("task-action-trash").getAttribute("aria-label")).toBe("Aufgabe erledigt zurücksetzen");
    expect(byTestId("task-status-table").dataset.state).toBe("verified");
    expect(screen.queryByTestId("task-stars-table")).toBeNull();
    expect((byTestId("task-action-table") as HTMLButtonElement).disabled).toBe(true);

    const grab = byTestId("claimable-task-dishes");
    expect(within(grab).getByText("Für Mia, Unbekannt")).toBeTruthy();
    expect(within(grab).getByText("Wer zuerst klickt")).toBeTruthy();
    expect(screen.queryByTestId("task-row-dishes")).toBeNull();

    fireEvent.click(byTestId("task-action-room"));
    fireEvent.click(byTestId("task-action-trash"));
    fireEvent.click(byTestId("claimable-task-claim-dishes"));
    expect(h.onCompleteTask).toHaveBeenCalledWith("room");
    expect(h.onReopenTaskCompletion).toHaveBeenCalledWith("trash");
    expect(h.onClaimTask).toHaveBeenCalledWith("dishes");
    expect(h.onRequireActionAuth).not.toHaveBeenCalled();
  });

  it("a task with one candidate is taken over from the main list", () => {
    const h = handlers();
    show([makeTask({ id: "feed", assigneeId: null, assigneeIds: ["mia"] })], h);
    const action = byTestId("task-action-feed");
    expect(action.getAttribute("aria-label")).toBe("Aufgabe übernehmen");
    fireEvent.click(action);
    expect(h.onClaimTask).toHaveBeenCalledWith("feed");
  });

  it("without the right to complete, the action is locked with a hint, grabbing stays", () => {
    const h = handlers();
    show([makeTask({ id: "room" }), makeTask({ id: "grab", assigneeId: null, assigneeIds: ["mia", "tom"] })], {
      ...h,
      canCompleteTasks: false,
      sessionToken: "t",
    });
    const action = byTestId("task-action-room") as HTMLButtonElement;
    expect(action.disabled).toBe(true);
    expect(action.title).toBe("Erledigen und Zurücknehmen ohne Recht „task.complete“ gesperrt");
    fireEvent.click(action);
    fireEvent.click(byTestId("claimable-task-claim-grab"));
    expect(h.onCompleteTask).not.toHaveBeenCalled();
    expect(h.onClaimTask).toHaveBeenCalledWith("grab");
  });

  it("only cancelled tasks mean all is done", () => {
    show([makeTask({ id: "x", status: "CANCELLED" })], null);
    expect(screen.getByText("Heute ist alles erledigt.")).toBeTruthy();
  });
});

describe("confirming", () => {
  const waiting = { status: "COMPLETED" as const, verificationRequired: true };

  it("a parent without a session logs in first, then gives stars that count round", async () => {
    const h = handlers();
    h.onRequestParentAuth.mockResolvedValueOnce(false);
    show([makeTask({ id: "room", titleSnapshot: "Zimmer", ...waiting, stars: 3 })], { ...h, canVerifyTasks: true });
    const verify = byTestId("task-verify-inline-room");
    fireEvent.click(verify);
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(verify);
    await settle();
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Vergib Sterne für diese Aufgabe.")).toBeTruthy();
    expect(within(dialog).getByText("0 / 3")).toBeTruthy();
    const stars = within(dialog).getByTestId("task-stars-cycle-button");
    for (let i = 0; i < 5; i++) fireEvent.click(stars);
    expect(stars.getAttribute("aria-label")).toBe("1 von maximal 3 Sternen ausgewählt");
    fireEvent.click(within(dialog).getByTestId("confirm-task"));
    expect(h.onVerifyParentTask).toHaveBeenCalledWith("room", 1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a parent's task is confirmed without stars, and every opening starts at none", async () => {
    const h = handlers();
    show([makeTask({ id: "trash", templateId: "tpl", ...waiting, stars: 2 })], {
      ...h,
      canVerifyTasks: true,
      sessionToken: "t",
    });
    fireEvent.click(byTestId("task-verify-inline-trash"));
    await settle();
    expect(await screen.findByText("Diese Aufgabe wird ohne Sterne bestätigt.")).toBeTruthy();
    expect(screen.queryByTestId("task-stars-cycle-button")).toBeNull();
    fireEvent.click(byTestId("confirm-task"));
    expect(h.onVerifyParentTask).toHaveBeenCalledWith("trash", 0);
    expect(h.onRequestParentAuth).not.toHaveBeenCalled();
  });

  it("an own task of one's own making is confirmed at once, after the personal login", async () => {
    const h = handlers();
    show([makeTask({ id: "bike", assigneeId: "tom", createdBy: "tom", ...waiting })], {
      ...h,
      canVerifyOwnCreatedTasks: true,
      sessionUserId: "tom",
    });
    fireEvent.click(byTestId("task-verify-bike"));
    await settle();
    expect(h.onRequireActionAuth).toHaveBeenCalledOnce();
    expect(h.onVerifyOwnCreatedTask).toHaveBeenCalledWith("bike");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a one-off task a parent made for the child waits for the parent: no 'Bestätigen' for the child", () => {
    const h = handlers();
    show(
      [
        makeTask({ id: "trash", titleSnapshot: "Müll rausbringen", assigneeId: "tom", createdBy: "anna", ...waiting }),
        makeTask({ id: "bike", assigneeId: "tom", createdBy: "tom", ...waiting }),
      ],
      { ...h, canVerifyOwnCreatedTasks: true, sessionUserId: "tom", sessionToken: "t" },
    );
    expect(byTestId("task-status-trash").textContent).toBe("Wartet auf Bestätigung");
    expect(within(byTestId("task-row-trash")).queryByRole("button", { name: "Bestätigen" })).toBeNull();
    expect(screen.queryByTestId("task-verify-trash")).toBeNull();
    expect(byTestId("task-verify-bike")).toBeTruthy();
  });

  it("deleting asks a parent, then asks again whether to delete", async () => {
    const h = handlers();
    show([makeTask({ id: "room", titleSnapshot: "Zimmer aufräumen" })], { ...h, canVerifyTasks: true });
    fireEvent.click(byTestId("task-delete-room"));
    await settle();
    expect(h.onRequestParentAuth).toHaveBeenCalledOnce();
    expect(await screen.findByText('Möchtest du die Aufgabe "Zimmer aufräumen" wirklich löschen?')).toBeTruthy();
    fireEvent.click(byTestId("confirmdialog-confirm-button"));
    expect(h.onDeleteTask).toHaveBeenCalledWith("room");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("own task", () => {
  it("is created with its trimmed title after the personal login", async () => {
    const h = handlers();
    show([], { ...h, canCreateSelfTasks: true });
    fireEvent.click(byTestId("task-create-self-button"));
    await settle();
    expect(h.onRequireActionAuth).toHaveBeenCalledOnce();
    const input = (await screen.findByTestId("task-create-title-input")) as HTMLInputElement;
    // The dialog moves the focus into its field once it is shown.
    await waitFor(() => expect(document.activeElement).toBe(input));
    const create = byTestId("task-create-self-confirm-button") as HTMLButtonElement;
    fireEvent.change(input, { target: { value: "   " } });
    expect(create.disabled).toBe(true);
    fireEvent.change(input, { target: { value: "  Fahrrad putzen " } });
    fireEvent.click(create);
    expect(h.onCreateSelfTask).toHaveBeenCalledWith("Fahrrad putzen");
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(byTestId("task-create-self-button"));
    await settle();
    expect((byTestId("task-create-title-input") as HTMLInputElement).value).toBe("");
  });

  it("stays closed when the login fails", async () => {
    const h = handlers();
    h.onRequireActionAuth.mockResolvedValueOnce(false);
    show([], { ...h, canCreateSelfTasks: true });
    fireEvent.click(byTestId("task-create-self-button"));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
