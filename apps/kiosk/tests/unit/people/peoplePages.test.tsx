import type { User } from "@pellora/contracts";
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { ApiValidationError, PelloraApiError } from "../../../src/api/errors";
import { PeopleListPage } from "../../../src/features/people/PeopleListPage";
import { PersonEditorPage } from "../../../src/features/people/PersonEditorPage";
import { renderRoute, signIn } from "../renderRoute";

vi.setConfig({ testTimeout: 20_000 });

function user(id: string, displayName: string, role: User["role"], permissions: User["permissions"]): User {
  return {
    id,
    familyId: "fam",
    displayName,
    role,
    avatar: null,
    color: null,
    theme: "SYSTEM",
    backgroundColor: null,
    active: true,
    permissions,
    pinConfigured: true,
  };
}

const anna = user("user-anna", "Anna", "PARENT", ["admin"]);
const ben = user("user-ben", "Ben", "PARENT", ["admin.users.manage", "admin.users.delete", "profile.manage"]);
const mia = user("user-mia", "Mia", "CHILD", ["task.complete"]);

let family: User[];
beforeEach(() => {
  family = [mia, ben, anna];
  signIn("user-anna", "PARENT", { "user-anna": ["admin"] });
  vi.spyOn(coreApi, "listUsers").mockImplementation(() => Promise.resolve(family));
});
afterEach(() => {
  cleanup();
  signIn(null, null);
});

const box = (name: string) => screen.getByTestId(`person-permission-${name}`) as HTMLInputElement;
const openEditor = (url: string) => renderRoute("/parents/people/:userId/edit", <PersonEditorPage />, url);

describe("people list", () => {
  it("lists parents first and keeps the only administrator from being deleted", async () => {
    const remove = vi.spyOn(coreApi, "deleteUser").mockResolvedValue(mia);
    renderRoute("/parents/people", <PeopleListPage />, "/parents/people");
    await screen.findByTestId("person-row-user-anna");
    const rows = screen.getAllByTestId(/^person-row-/).map((r) => r.getAttribute("data-testid"));
    expect(rows).toEqual(["person-row-user-anna", "person-row-user-ben", "person-row-user-mia"]);
    const deletes = screen.getAllByRole("button", { name: "Person löschen" }) as HTMLButtonElement[];
    expect(deletes.map((b) => b.disabled)).toEqual([true, false, false]);
    expect(screen.getByTestId("person-row-user-mia").textContent).toContain("Rechte: task.complete");
    fireEvent.click(deletes[2]!);
    await waitFor(() => expect(remove).toHaveBeenCalledWith("user-mia", "token-user-anna"));
  });

  it("shows the core's refusal below the list", async () => {
    vi.spyOn(coreApi, "deleteUser").mockRejectedValue(new PelloraApiError("Nicht erlaubt.", 403, "FORBIDDEN", null));
    renderRoute("/parents/people", <PeopleListPage />, "/parents/people");
    await screen.findByTestId("person-row-user-mia");
    fireEvent.click(screen.getAllByRole("button", { name: "Person löschen" })[2]!);
    expect((await screen.findByTestId("people-delete-error")).textContent).toBe("Nicht erlaubt.");
  });

  it.each([
    ["no answer", new TypeError("Failed to fetch"), "Der Core ist nicht erreichbar."],
    [
      "an answer without the core's message",
      new PelloraApiError("PELLORA_API_500", 500, "HTTP_500", null),
      "Personen konnten nicht geladen werden.",
    ],
  ])("a failed load with %s shows a German line, never the raw message", async (_name, failure, text) => {
    vi.spyOn(coreApi, "listUsers").mockRejectedValue(failure);
    renderRoute("/parents/people", <PeopleListPage />, "/parents/people");
    expect((await screen.findByRole("alert")).textContent).toBe(text);
  });

  it.each([
    ["no answer", new TypeError("Failed to fetch"), "Der Core ist nicht erreichbar."],
    [
      "an answer that is no person",
      new ApiValidationError([{ code: "custom", path: ["data", "id"], message: "Invalid input", input: null }]),
      "Person konnte nicht gelöscht werden.",
    ],
  ])("a failed delete with %s shows a German line, never the raw message", async (_name, failure, text) => {
    vi.spyOn(coreApi, "deleteUser").mockRejectedValue(failure);
    renderRoute("/parents/people", <PeopleListPage />, "/parents/people");
    await screen.findByTestId("person-row-user-mia");
    fireEvent.click(screen.getAllByRole("button", { name: "Person löschen" })[2]!);
    expect((await screen.findByTestId("people-delete-error")).textContent).toBe(text);
  });

  it("without the rights there are no edit, new or delete buttons", async () => {
    signIn("user-ben", "PARENT", { "user-ben": ["profile.manage"] });
    renderRoute("/parents/people", <PeopleListPage />, "/parents/people");
    await screen.findByTestId("person-row-user-anna");
    expect(screen.queryByTestId("people-new-button")).toBeNull();
    expect(screen.queryAllByRole("link", { name: "Person bearbeiten" })).toHaveLength(0);
    expect(screen.queryAllByRole("button", { name: "Person löschen" })).toHaveLength(0);
    expect(screen.getAllByRole("link", { name: "Identifikation verwalten" })).toHaveLength(3);
  });
});

describe("person editor", () => {
  it("switching a new person's role sets that role's rights and drops any ticked before", async () => {
    renderRoute("/parents/people/new", <PersonEditorPage />, "/parents/people/new");
    await waitFor(() => expect(box("admin")).toBeDefined());
    fireEvent.click(box("nfc.manage"));
    const role = screen.getByTestId("person-role-select");
    fireEvent.change(role, { target: { value: "PARENT" } });
    expect(box("admin").checked).toBe(true);
    fireEvent.change(role, { target: { value: "CHILD" } });
    const ticked = screen.getAllByRole("checkbox").filter((b) => (b as HTMLInputElement).checked);
    expect(ticked.map((b) => b.getAttribute("data-testid"))).toEqual([
      "person-permission-task.complete",
      "person-permission-task.createSelf",
      "person-permission-timetable.edit",
    ]);
    expect(screen.getAllByRole("checkbox")).toHaveLength(37);
  });

  it("a new parent without a PIN is refused before anything is sent", async () => {
    const create = vi.spyOn(coreApi, "createUser");
    renderRoute("/parents/people/new", <PersonEditorPage />, "/parents/people/new");
    await waitFor(() => expect((screen.getByTestId("person-save-button") as HTMLButtonElement).disabled).toBe(false));
    fireEvent.change(screen.getByLabelText("Person Name"), { target: { value: "Oma" } });
    fireEvent.change(screen.getByTestId("person-role-select"), { target: { value: "PARENT" } });
    fireEvent.click(screen.getByTestId("person-save-button"));
    expect((await screen.findByTestId("person-form-error")).textContent).toBe("Eltern-PIN fehlt");
    expect(create).not.toHaveBeenCalled();
  });

  it("the only administrator's admin box is ticked and locked; with two it is free", async () => {
    openEditor("/parents/people/user-anna/edit");
    await waitFor(() => expect(box("admin").checked).toBe(true));
    expect(box("admin").disabled).toBe(true);
    expect((screen.getByTestId("person-role-select") as HTMLSelectElement).disabled).toBe(true);
    cleanup();
    family = [mia, { ...ben, permissions: ["admin"] }, anna];
    openEditor("/parents/people/user-anna/edit");
    await waitFor(() => expect(box("admin").checked).toBe(true));
    expect(box("admin").disabled).toBe(false);
  });

  it("saving sends neither role nor PIN and goes back to the list", async () => {
    const update = vi.spyOn(coreApi, "updateUser").mockResolvedValue(mia);
    const view = openEditor("/parents/people/user-mia/edit");
    await waitFor(() => expect((screen.getByLabelText("Person Name") as HTMLInputElement).value).toBe("Mia"));
    fireEvent.change(screen.getByLabelText("Person Name"), { target: { value: " Mila " } });
    fireEvent.click(screen.getByTestId("person-save-button"));
    await waitFor(() => expect(view.router.state.location.pathname).toBe("/parents/people"));
    expect(update).toHaveBeenCalledWith(
      "user-mia",
      {
        displayName: "Mila",
        avatar: null,
        color: null,
        theme: "SYSTEM",
        backgroundColor: null,
        permissions: ["task.complete"],
      },
      "token-user-anna",
    );
  });

  it.each([
    ["an administrator", true, "user-anna", { "user-anna": ["admin"] }],
    ["a manager without admin", false, "user-ben", { "user-ben": ["admin.users.manage"] }],
  ])("%s editing another person gets a PIN section: %s", async (_, pin, actor, rights) => {
    signIn(actor, "PARENT", rights);
    openEditor("/parents/people/user-mia/edit");
    await waitFor(() => expect((screen.getByLabelText("Person Name") as HTMLInputElement).value).toBe("Mia"));
    const access = screen.queryByRole("button", { name: "Zugangsdaten" });
    expect(access !== null).toBe(pin);
  });

  it("a person no one has shows only the way back", async () => {
    openEditor("/parents/people/user-ghost/edit");
    expect((await screen.findByRole("alert")).textContent).toBe("Person konnte nicht geladen werden.");
    expect(screen.queryByTestId("person-save-button")).toBeNull();
  });
});
