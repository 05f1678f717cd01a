import type { User } from "@pellora/contracts";
import { PERMISSION_NAMES } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import {
  countAdmins,
  defaultPermissionsForRole,
  isLastAdmin,
  newPersonForm,
  type PersonForm,
  personFormOf,
  personFormProblem,
  sortPersons,
  toUserCreate,
  toUserUpdate,
} from "../../../src/features/people/personForm";

function user(id: string, displayName: string, role: User["role"], permissions: User["permissions"] = []): User {
  return {
    id,
    familyId: "fam",
    displayName,
    role,
    avatar: null,
    color: "#2563eb",
    theme: "DARK",
    backgroundColor: null,
    active: true,
    permissions,
    pinConfigured: false,
  };
}

const family = [
  user("u-zoe", "Zoë", "CHILD"),
  user("u-ben", "ben", "PARENT", ["profile.manage"]),
  user("u-anna", "Anna", "PARENT", ["admin"]),
  user("u-emil", "Emil", "CHILD"),
];
const form = (fields: Partial<PersonForm>): PersonForm => ({ ...newPersonForm(), displayName: "Lena", ...fields });

describe("person form", () => {
  it("offers all 37 permission names", () => {
    expect(PERMISSION_NAMES).toHaveLength(37);
  });

  it("a new person starts as a child with two rights; choosing a role sets that role's rights", () => {
    expect(newPersonForm()).toMatchObject({ role: "CHILD", permissions: ["task.complete", "timetable.edit"] });
    expect(defaultPermissionsForRole("PARENT")).toEqual([
      "admin",
      "task.complete",
      "task.verify",
      "task.verifyOwnCreated",
      "admin.calendar",
      "admin.timetables",
      "profile.manage",
    ]);
    expect(defaultPermissionsForRole("CHILD")).toEqual(["task.complete", "task.createSelf", "timetable.edit"]);
  });

  it.each([
    ["an empty name", form({ displayName: "   " }), null, "Name fehlt"],
    ["a name differing in case and blanks", form({ displayName: "  BEN " }), null, "Name muss eindeutig sein"],
    ["a name composed otherwise", form({ displayName: "Zoe\u0308" }), null, "Name muss eindeutig sein"],
    ["a person keeping its own name", form({ displayName: "Ben" }), "u-ben", null],
    ["a new parent without a PIN", form({ role: "PARENT" }), null, "Eltern-PIN fehlt"],
    ["an existing parent without a PIN", form({ role: "PARENT", displayName: "Anna" }), "u-anna", null],
    ["a new child without a PIN", form({}), null, null],
    // Which texts are PINs is the shared rule's table; here only the text this form shows.
    ["a PIN with a letter", form({ pin: "12a4" }), null, "PIN muss 4 bis 8 Ziffern haben"],
    ["a PIN of eight digits", form({ role: "PARENT", pin: "12345678" }), null, null],
  ])("%s", (_, f, editingId, problem) => {
    expect(personFormProblem(f, family, editingId)).toBe(problem);
  });

  it("a new person is sent with role and PIN when entered; a change never carries role or PIN", () => {
    expect(toUserCreate(form({ displayName: " Lena ", pin: "4321" }))).toEqual({
      displayName: "Lena",
      role: "CHILD",
      avatar: null,
      color: "#16a34a",
      theme: "SYSTEM",
      backgroundColor: null,
      permissions: ["task.complete", "timetable.edit"],
      pin: "4321",
    });
    expect(toUserCreate(form({}))).not.toHaveProperty("pin");
    const update = toUserUpdate({ ...personFormOf(family[1]!), pin: "9999", displayName: " Benno " });
    expect(update).toEqual({
      displayName: "Benno",
      avatar: null,
      color: "#2563eb",
      theme: "DARK",
      backgroundColor: null,
      permissions: ["profile.manage"],
    });
  });

  it("sorts parents first, then by German name order", () => {
    expect(sortPersons(family).map((u) => u.displayName)).toEqual(["Anna", "ben", "Emil", "Zoë"]);
  });

  it("one administrator is the last; with two either may lose it", () => {
    expect(countAdmins(family)).toBe(1);
    expect(isLastAdmin(family[2]!, family)).toBe(true);
    expect(isLastAdmin(family[1]!, family)).toBe(false);
    const two = [...family, user("u-oma", "Oma", "PARENT", ["admin"])];
    expect(isLastAdmin(family[2]!, two)).toBe(false);
  });
});
