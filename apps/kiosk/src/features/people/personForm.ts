// The person editor's form: its first values, the rights each role starts with, the checks before
// saving and the bodies sent to the core; and the list's order and administrator count.
import type { PermissionName, Role, Theme, User, UserCreateInput, UserUpdateInput } from "@pellora/contracts";
import { defaultPermissionsForRole, isPin, nameKey, PERMISSION_NAMES } from "@pellora/contracts";

// The rights each role starts with are the core's rule too.
export { defaultPermissionsForRole };

export interface PersonForm {
  displayName: string;
  role: Role;
  permissions: PermissionName[];
  pin: string;
  avatar: string | null;
  color: string | null;
  theme: Theme;
  backgroundColor: string | null;
}

export const ROLE_LABELS: Record<Role, string> = { CHILD: "Kind", PARENT: "Elternteil" };

/** Every permission name, in the shared order, as the editor lists them. */
export const EDITOR_PERMISSIONS: readonly PermissionName[] = PERMISSION_NAMES;

export function newPersonForm(): PersonForm {
  return {
    displayName: "",
    role: "CHILD",
    permissions: ["task.complete", "timetable.edit"],
    pin: "",
    avatar: null,
    color: "#16a34a",
    theme: "SYSTEM",
    backgroundColor: null,
  };
}

export function personFormOf(user: User): PersonForm {
  return {
    displayName: user.displayName,
    role: user.role,
    permissions: [...user.permissions],
    pin: "",
    avatar: user.avatar,
    color: user.color,
    theme: user.theme,
    backgroundColor: user.backgroundColor,
  };
}

const isAdmin = (user: Pick<User, "permissions">) => user.permissions.includes("admin");

export function countAdmins(users: readonly Pick<User, "permissions">[]): number {
  return users.filter(isAdmin).length;
}

/** Whether `user` is the family's only administrator, whose right and record must stay. */
export function isLastAdmin(user: Pick<User, "permissions">, users: readonly Pick<User, "permissions">[]): boolean {
  return isAdmin(user) && countAdmins(users) <= 1;
}

const collator = new Intl.Collator("de-DE");

/** Parents before children, then by name in German order. */
export function sortPersons<T extends Pick<User, "role" | "displayName">>(users: readonly T[]): T[] {
  const rank = (u: T) => (u.role === "PARENT" ? 0 : 1);
  return [...users].sort((a, b) => rank(a) - rank(b) || collator.compare(a.displayName, b.displayName));
}

/** The first rule the form breaks, as the text the editor shows, or null. */
export function personFormProblem(
  form: PersonForm,
  users: readonly Pick<User, "id" | "displayName">[],
  editingId: string | null,
): string | null {
  const name = form.displayName.trim();
  if (name === "") return "Name fehlt";
  const key = nameKey(name);
  if (users.some((u) => u.id !== editingId && nameKey(u.displayName) === key)) {
    return "Name muss eindeutig sein";
  }
  if (editingId === null && form.role === "PARENT" && form.pin === "") return "Eltern-PIN fehlt";
  if (form.pin !== "" && !isPin(form.pin)) return "PIN muss 4 bis 8 Ziffern haben";
  return null;
}

const appearanceOf = (form: PersonForm) => ({
  avatar: form.avatar,
  color: form.color,
  theme: form.theme,
  backgroundColor: form.backgroundColor,
});

/** A change to an existing person: never its role, never its PIN. */
export function toUserUpdate(form: PersonForm): UserUpdateInput {
  return {
    displayName: form.displayName.trim(),
    ...appearanceOf(form),
    permissions: [...form.permissions],
  } as UserUpdateInput;
}

export function toUserCreate(form: PersonForm): UserCreateInput {
  return {
    displayName: form.displayName.trim(),
    role: form.role,
    ...appearanceOf(form),
    permissions: [...form.permissions],
    ...(form.pin !== "" ? { pin: form.pin } : {}),
  } as UserCreateInput;
}
