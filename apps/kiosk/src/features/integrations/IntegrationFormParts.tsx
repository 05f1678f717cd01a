// The parts every connection form page shares: the frame with its heading, save button, error
// and test result, the table-driven text fields (the connection's name first) and the password
// field.
import type { IntegrationType } from "@pellora/contracts";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";

import { BackLink, Button, Card, Field, fieldClass, TextField } from "../../ui";
import { type ShownTestResult, shownTestResult } from "./integrationRules";
import type { IntegrationForm } from "./useIntegrationForm";

export const LIST_PATH = "/parents/integrations";

/** The page of one connection's form; `kind` names the service in the heading ("WebUntis"). */
export function IntegrationFormFrame<T extends IntegrationType>({
  form,
  kind,
  children,
}: {
  form: IntegrationForm<T>;
  kind: string;
  children: ReactNode;
}) {
  const navigate = useNavigate();
  const shown = shownTestResult(form.type, form.testResult);
  const running = form.save.isPending;
  return (
    <main className="mx-auto flex min-h-screen max-w-3xl flex-col gap-6 p-6 text-slate-950">
      <BackLink to={LIST_PATH} testId="parent-back-button" />
      <h1 className="m-0 text-3xl font-bold">
        {form.existing ? `${kind}-Verbindung bearbeiten` : `Neue ${kind}-Verbindung`}
      </h1>
      <Card className="flex flex-col gap-5">
        <form
          className="flex flex-col gap-5"
          autoComplete="off"
          onSubmit={(event) => {
            event.preventDefault();
            if (form.complete && !running) form.save.mutate();
          }}
        >
          {children}
          {form.formError && (
            <p
              role="alert"
              data-testid="integration-form-error"
              className="m-0 rounded-xl bg-red-50 px-4 py-3 text-base font-semibold text-red-700"
            >
              {form.formError}
            </p>
          )}
          {shown && <TestResultBox shown={shown} />}
          <div className="flex flex-wrap gap-3">
            <Button type="submit" data-testid="integration-save-test-button" disabled={running || !form.complete}>
              {running ? "Speichern und prüfen..." : "Speichern und Prüfen"}
            </Button>
            {form.testResult?.ok && (
              <Button
                type="button"
                variant="secondary"
                data-testid="integration-back-to-list-button"
                onClick={() => void navigate(LIST_PATH)}
              >
                Zurück zur Liste
              </Button>
            )}
          </div>
        </form>
      </Card>
    </main>
  );
}

/** The outcome of the last test: the service's answer, and for a canteen its first meals. */
function TestResultBox({ shown }: { shown: ShownTestResult }) {
  return (
    <div
      data-testid="integration-test-result"
      data-ok={shown.ok ? "true" : "false"}
      role="status"
      className={
        shown.ok
          ? "rounded-xl bg-emerald-50 px-4 py-3 text-base font-semibold text-emerald-800"
          : "rounded-xl bg-red-50 px-4 py-3 text-base font-semibold text-red-700"
      }
    >
      <p className="m-0">{shown.text}</p>
      {shown.meals.length > 0 && (
        <ul className="m-0 mt-2 list-disc pl-6 font-normal">
          {shown.meals.map((meal, index) => (
            <li key={index}>{meal}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** A plain text field of a connection form: which field it edits and how it is labelled. */
export interface TextFieldSpec {
  label: string;
  testId: string;
  placeholder: string;
  hint?: string;
  maxLength?: number;
  noAutocomplete?: boolean;
}

/** The connection's name, the first field of every form. */
export const nameField = (placeholder: string, hint?: string): TextFieldSpec => ({
  label: "Name der Verbindung",
  testId: "integration-name-input",
  maxLength: 80,
  placeholder,
  hint,
});

/** The fields a form edits, and the way to change some of them. */
interface FormFields<F> {
  fields: F;
  update: (patch: Partial<F>) => void;
}

type TextKeys<F> = { [K in keyof F]: F[K] extends string ? K : never }[keyof F] & string;

/** Draws the text field of `specs` named by the key, bound to the form's field of that name. */
export function textFieldsOf<F>(form: FormFields<F>, specs: { readonly [K in TextKeys<F>]?: TextFieldSpec }) {
  return (key: TextKeys<F>) => {
    const spec = specs[key]!;
    return (
      <TextField
        key={key}
        {...spec}
        value={form.fields[key] as string}
        onChange={(value) => form.update({ [key]: value } as Partial<F>)}
      />
    );
  };
}

/** A hidden secret field; the stored secret itself is never shown, only that there is one. */
export function SecretField({
  label,
  testId,
  value,
  onChange,
  placeholder,
  storedTestId,
  storedNote,
  children,
}: {
  label: string;
  testId: string;
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  storedTestId?: string;
  storedNote?: string | null;
  children?: ReactNode;
}) {
  return (
    <Field label={label}>
      {(ids) => (
        <div className="flex flex-col gap-2">
          <input
            {...ids}
            type="password"
            data-testid={testId}
            className={fieldClass}
            value={value}
            placeholder={placeholder}
            autoComplete="new-password"
            onChange={(event) => onChange(event.target.value)}
          />
          {storedNote && (
            <p className="m-0 text-sm text-slate-600" data-testid={storedTestId}>
              {storedNote}
            </p>
          )}
          {children}
        </div>
      )}
    </Field>
  );
}

/** The password field with the stored-password note. */
export function PasswordField({
  form,
}: {
  form: FormFields<{ password: string }> & { stored?: { hasPassword: boolean } };
}) {
  const stored = form.stored?.hasPassword ?? false;
  return (
    <SecretField
      label="Passwort"
      testId="integration-password-input"
      value={form.fields.password}
      onChange={(password) => form.update({ password })}
      placeholder={stored ? "leer lassen zum Behalten" : "Passwort"}
      storedTestId="integration-password-stored"
      storedNote={stored ? "Gespeichert: ******** - leer lassen, um das Passwort zu behalten." : null}
    />
  );
}
