// "/parents/people/new" and "/parents/people/:userId/edit": a person's name, role, rights, look
// and PIN. The only administrator keeps the right "admin"; the core has the last word on it.
import type { PermissionName, Role, User } from "@pellora/contracts";
import { useQueryClient } from "@tanstack/react-query";
import { Save, X } from "lucide-react";
import { type FormEvent, useId, useState } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { coreApi } from "../../api/core";
import { PelloraApiError } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Button, Card, Field, fieldClass } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { usePermissions } from "../auth/permissions";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import type { AppearanceValue } from "./appearance";
import { AppearanceEditor } from "./AppearanceEditor";
import {
  defaultPermissionsForRole,
  EDITOR_PERMISSIONS,
  isLastAdmin,
  newPersonForm,
  type PersonForm,
  personFormOf,
  personFormProblem,
  ROLE_LABELS,
  toUserCreate,
  toUserUpdate,
} from "./personForm";
import { PinSection } from "./PinSection";
import { useUsers } from "./usersQuery";

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

export function PersonEditorPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <PersonEditor token={token} />;
}

function PersonEditor({ token }: { token: string }) {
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

  if (editing && users.isSuccess && !person) {
    return (
      <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950">
        <BackLink to="/parents/people" />
        <p role="alert" className="font-semibold text-red-700">
          Person konnte nicht geladen werden.
        </p>
      </main>
    );
  }

  const self = editing && userId === actorId;
  const showAppearance = !editing || permissions.hasPermission(self ? "profile.manage" : "admin.users.manage");
  const showPin = editing && permissions.hasPermission(self ? "profile.pin.change" : "admin");
  const adminLocked = editing && person !== undefined && isLastAdmin(person, users.data ?? []);

  const update = (patch: Partial<PersonForm>) => {
    setForm((f) => ({ ...f, ...patch }));
    setError(null);
  };
  const setRole = (role: Role) => update({ role, permissions: defaultPermissionsForRole(role) });
  const toggle = (name: PermissionName, on: boolean) =>
    update({ permissions: on ? [...form.permissions, name] : form.permissions.filter((p) => p !== name) });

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
      setError(errorText(failure, "Person ungültig"));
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
  let access = null;
  if (!editing) access = <FirstPin role={form.role} pin={form.pin} onChange={(pin) => update({ pin })} />;
  else if (showPin && person) access = <PersonPin person={person} token={token} />;

  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950" data-testid="person-editor-page">
      <div className="flex flex-col gap-3">
        <BackLink to="/parents/people" testId="parent-back-button" />
        <h1 className="text-3xl font-black">{editing ? "Person bearbeiten" : "Neue Person"}</h1>
      </div>

      <form className="flex flex-col gap-6" onSubmit={(e) => void save(e)} noValidate>
        <Card className="flex flex-col gap-5">
          <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
            <div className="flex flex-col gap-1">
              <label htmlFor="person-name" className="font-semibold text-slate-900">
                Name
              </label>
              <input
                id="person-name"
                aria-label="Person Name"
                className={fieldClass}
                data-testid="person-name-input"
                value={form.displayName}
                maxLength={80}
                onChange={(e) => update({ displayName: e.target.value })}
              />
            </div>
            <Field label="Rolle">
              {(ids) => (
                <select
                  {...ids}
                  className={fieldClass}
                  data-testid="person-role-select"
                  value={form.role}
                  disabled={editing}
                  onChange={(e) => setRole(e.target.value as Role)}
                >
                  <option value="CHILD">{ROLE_LABELS.CHILD}</option>
                  <option value="PARENT">{ROLE_LABELS.PARENT}</option>
                </select>
              )}
            </Field>
          </div>
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-2 text-lg font-bold">Rechte</legend>
            <div className="grid grid-cols-1 gap-2 sm:grid-cols-2 lg:grid-cols-3">
              {EDITOR_PERMISSIONS.map((name) => {
                const checked = form.permissions.includes(name);
                const locked = name === "admin" && checked && adminLocked;
                return (
                  <label
                    key={name}
                    className={`flex min-h-11 items-center gap-3 rounded-xl border px-3 font-mono text-sm ${
                      checked ? "border-sky-600 bg-sky-50" : "border-slate-200"
                    } ${locked ? "cursor-not-allowed opacity-70" : "cursor-pointer"}`}
                    title={locked ? "Die einzige Person mit Adminrechten behält dieses Recht." : undefined}
                  >
                    <input
                      type="checkbox"
                      className="size-5 shrink-0 accent-sky-700"
                      data-testid={`person-permission-${name}`}
                      checked={checked}
                      disabled={locked}
                      onChange={(e) => toggle(name, e.target.checked)}
                    />
                    <span className="break-all">{name}</span>
                  </label>
                );
              })}
            </div>
          </fieldset>
          {error ? (
            <p role="alert" className="font-semibold text-red-700" data-testid="person-form-error">
              {error}
            </p>
          ) : null}
          {users.isError ? (
            <p role="alert" className="font-semibold text-red-700">
              Personen konnten nicht geladen werden.
            </p>
          ) : null}
        </Card>

        {showAppearance || access ? (
          <Card>
            <AppearanceEditor
              displayName={form.displayName}
              value={appearance}
              showPresentation={showAppearance}
              onChange={(v) =>
                update({
                  avatar: v.avatar,
                  color: v.color,
                  theme: v.theme ?? "SYSTEM",
                  backgroundColor: v.backgroundColor,
                })
              }
              accessCredentials={access}
            />
          </Card>
        ) : null}

        <div className="flex flex-wrap justify-end gap-3">
          <Link
            to="/parents/people"
            className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold hover:bg-slate-200"
          >
            <X aria-hidden className="size-5" />
            Abbrechen
          </Link>
          <Button
            type="submit"
            data-testid="person-save-button"
            disabled={saving || users.isPending || (editing && !person)}
          >
            <Save aria-hidden className="size-5" />
            Speichern
          </Button>
        </div>
      </form>
    </main>
  );
}

/** The PIN of a new person, sent with the person. */
function FirstPin({ role, pin, onChange }: { role: Role; pin: string; onChange: (pin: string) => void }) {
  const id = useId();
  const parent = role === "PARENT";
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="font-semibold text-slate-900">
        {parent ? "Eltern-PIN" : "Kinder-PIN"}
      </label>
      {parent ? null : (
        <p id={`${id}-hint`} className="text-sm text-slate-500">
          Optional. Ohne PIN meldet sich das Kind direkt an; mit PIN ist die eigene PIN nötig.
        </p>
      )}
      <input
        id={id}
        type="password"
        inputMode="numeric"
        autoComplete="new-password"
        aria-describedby={parent ? undefined : `${id}-hint`}
        data-testid="person-parent-pin-input"
        className={`${fieldClass} max-w-xs tracking-[0.4em]`}
        value={pin}
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
}

/** PIN changes of an existing person, sent at once and on their own. */
function PersonPin({ person, token }: { person: User; token: string }) {
  const queryClient = useQueryClient();
  const [pin, setPin] = useState("");
  const [busy, setBusy] = useState(false);
  const [success, setSuccess] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const send = async (next: string | null) => {
    setBusy(true);
    try {
      await coreApi.updateUserPin(person.id, next, token);
      setPin("");
      setSuccess(next === null ? "PIN wurde entfernt." : "PIN wurde geändert.");
      setError(null);
      await queryClient.invalidateQueries({ queryKey: queryKeys.users() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
    } catch (failure) {
      setSuccess(null);
      setError(errorText(failure, "PIN konnte nicht gespeichert werden"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <PinSection
      pinConfigured={person.pinConfigured}
      pin={pin}
      onPinChange={(text) => {
        setPin(text);
        setSuccess(null);
      }}
      onSave={() => void send(pin)}
      onRemove={() => void send(null)}
      disabled={busy}
      removeDisabled={person.role === "PARENT"}
      error={error}
      success={success}
    />
  );
}
