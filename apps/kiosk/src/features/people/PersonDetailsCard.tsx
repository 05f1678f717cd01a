// The first card of the person editor: name, role and rights, with the form's and the list's
// errors below them.
import type { Role } from "@pellora/contracts";

import { Card, Field, fieldClass } from "../../ui";
import { EDITOR_PERMISSIONS, ROLE_LABELS } from "./personForm";
import type { PersonEditorState } from "./usePersonEditor";

export function PersonDetailsCard({ editor }: { editor: PersonEditorState }) {
  const { form, editing, update, setRole, error, users } = editor;
  return (
    <Card className="flex flex-col gap-5">
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <Field label="Name">
          {(ids) => (
            <input
              {...ids}
              aria-label="Person Name"
              className={fieldClass}
              data-testid="person-name-input"
              value={form.displayName}
              maxLength={80}
              onChange={(e) => update({ displayName: e.target.value })}
            />
          )}
        </Field>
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
      <PermissionChoices editor={editor} />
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
  );
}

/** One check box a right; the only administrator keeps "admin". */
function PermissionChoices({ editor }: { editor: PersonEditorState }) {
  const { form, adminLocked, toggle } = editor;
  return (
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
  );
}
