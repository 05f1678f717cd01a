// The parts every connection form page shares: the frame with its heading, save button, error
// and test result, the connection's name and the password field.
import type { IntegrationType } from "@pellora/contracts";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";

import { BackLink, Button, Card, Field, fieldClass } from "../../ui";
import { shownTestResult } from "./integrationRules";
import type { IntegrationForm } from "./useIntegrationForm";

export const LIST_PATH = "/parents/integrations";

export function IntegrationFormFrame<T extends IntegrationType>({
  form,
  heading,
  children,
}: {
  form: IntegrationForm<T>;
  heading: string;
  children: ReactNode;
}) {
  const navigate = useNavigate();
  const shown = shownTestResult(form.type, form.testResult);
  const running = form.save.isPending;
  return (
    <main className="mx-auto flex min-h-screen max-w-3xl flex-col gap-6 p-6 text-slate-950">
      <BackLink to={LIST_PATH} testId="parent-back-button" />
      <h1 className="m-0 text-3xl font-bold">{heading}</h1>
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
          {shown && (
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
          )}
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

export function NameField({
  value,
  onChange,
  placeholder,
  hint,
}: {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  hint?: string;
}) {
  return (
    <Field label="Name der Verbindung" hint={hint}>
      {(ids) => (
        <input
          {...ids}
          data-testid="integration-name-input"
          className={fieldClass}
          maxLength={80}
          value={value}
          placeholder={placeholder}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
  );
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
  value,
  onChange,
  stored,
}: {
  value: string;
  onChange: (value: string) => void;
  stored: boolean;
}) {
  return (
    <SecretField
      label="Passwort"
      testId="integration-password-input"
      value={value}
      onChange={onChange}
      placeholder={stored ? "leer lassen zum Behalten" : "Passwort"}
      storedTestId="integration-password-stored"
      storedNote={stored ? "Gespeichert: ******** - leer lassen, um das Passwort zu behalten." : null}
    />
  );
}
