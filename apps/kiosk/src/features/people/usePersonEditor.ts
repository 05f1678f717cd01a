// The state of the person editor: the form filled from the person's record, the rights its actor
// has on it, and the save with the core's answer winning.
import type { PermissionName, Role, User } from "@pellora/contracts";
import { useQueryClient } from "@tanstack/react-query";
import { type FormEvent, useState } from "react";
import { useNavigate, useParams } from "react-router";

import { coreApi } from "../../api/core";
import { coreErrorText, PelloraApiError } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "../auth";
import { usePermissions } from "../auth";
import type { AppearanceValue } from "./appearance";
import {
  defaultPermissionsForRole,
  isLastAdmin,
  newPersonForm,
  type PersonForm,
  personFormOf,
  personFormProblem,
  toUserCreate,
  toUserUpdate,
} from "./personForm";
import { useUsers } from "./usersQuery";

export function usePersonEditor(token: string) {
  const { userId } = useParams();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const actorId = useKioskSessionStore((s) => s.sessionUserId);
  const permissions = usePermissions(actorId);
  const users = useUsers(token);
  const editing = userId !== undefined;
  const person = editing ? users.data?.find((u) => u.id === userId) : undefined;

  const [form, setForm] = useState<PersonForm>(newPersonForm);
  const [filledFrom, setFilledFrom] = useState<User | undefined>(undefined);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // Each new record of the person (first load, or another change after a reload) fills the form.
  if (person !== filledFrom) {
    setFilledFrom(person);
    if (person) setForm(personFormOf(person));
  }

  const self = editing && userId === actorId;
  const update = (patch: Partial<PersonForm>) => {
    setForm((f) => ({ ...f, ...patch }));
    setError(null);
  };

  const save = async (e: FormEvent) => {
    e.preventDefault();
    const problem = personFormProblem(form, users.data ?? [], editing ? (userId ?? null) : null);
    if (problem) {
      setError(problem);
      return;
    }
    setSaving(true);
    try {
      if (editing) await coreApi.updateUser(userId, toUserUpdate(form), token);
      else await coreApi.createUser(toUserCreate(form), token);
      setError(null);
      await queryClient.invalidateQueries({ queryKey: queryKeys.users() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
      void navigate("/parents/people");
    } catch (failure) {
      setError(coreErrorText(failure, "Person ungültig"));
      // The core's answer wins: reload the family; when the change clashed with what the core now
      // has (another parent was quicker), the form shows the person as the core keeps them.
      await queryClient.invalidateQueries({ queryKey: queryKeys.users() });
      const fresh = queryClient.getQueryData<User[]>(queryKeys.users())?.find((u) => u.id === userId);
      if (fresh && failure instanceof PelloraApiError && failure.status === 409) {
        setFilledFrom(fresh);
        setForm(personFormOf(fresh));
      }
    } finally {
      setSaving(false);
    }
  };

  const appearance: AppearanceValue = {
    avatar: form.avatar,
    color: form.color,
    theme: form.theme,
    backgroundColor: form.backgroundColor,
  };

  return {
    users,
    editing,
    person,
    /** Editing someone the loaded family does not have. */
    notFound: editing && users.isSuccess && !person,
    showAppearance: !editing || permissions.hasPermission(self ? "profile.manage" : "admin.users.manage"),
    showPin: editing && permissions.hasPermission(self ? "profile.pin.change" : "admin"),
    adminLocked: editing && person !== undefined && isLastAdmin(person, users.data ?? []),
    form,
    error,
    saving,
    appearance,
    update,
    setRole: (role: Role) => update({ role, permissions: defaultPermissionsForRole(role) }),
    toggle: (name: PermissionName, on: boolean) =>
      update({ permissions: on ? [...form.permissions, name] : form.permissions.filter((p) => p !== name) }),
    setAppearance: (v: AppearanceValue) =>
      update({ avatar: v.avatar, color: v.color, theme: v.theme ?? "SYSTEM", backgroundColor: v.backgroundColor }),
    save,
  };
}

export type PersonEditorState = ReturnType<typeof usePersonEditor>;
