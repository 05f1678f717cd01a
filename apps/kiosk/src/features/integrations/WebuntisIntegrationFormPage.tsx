// The form of a school timetable connection (WebUntis).
import { IntegrationFormFrame, nameField, PasswordField, SecretField, textFieldsOf } from "./IntegrationFormParts";
import type { WebuntisFields } from "./integrationRules";
import type { IntegrationFormProps } from "./integrationTypes";
import { useIntegrationForm } from "./useIntegrationForm";

const EMPTY: WebuntisFields = {
  name: "",
  schoolUrl: "",
  school: "",
  username: "",
  password: "",
  mobileKey: "",
  clearMobileKey: false,
};

const TEXT_FIELDS = {
  name: nameField(
    "z.B. Stundenplan Mia",
    "Der Name erscheint als Überschrift im Stundenplan-Widget und muss pro WebUntis-Typ eindeutig sein.",
  ),
  schoolUrl: {
    label: "Schul-URL (WebUntis-Portal)",
    testId: "integration-school-url-input",
    placeholder: "z.B. schule.webuntis.example",
  },
  school: { label: "Schul-Kürzel", testId: "integration-school-input", placeholder: "z.B. gs-am-park" },
  username: {
    label: "Benutzername",
    testId: "integration-username-input",
    placeholder: "z.B. max.mustermann",
    noAutocomplete: true,
  },
};

export function WebuntisIntegrationFormPage({ integrationId, token }: IntegrationFormProps) {
  const form = useIntegrationForm({
    type: "webuntis",
    integrationId,
    token,
    empty: EMPTY,
    takeOver: (i) => ({ name: i.name, schoolUrl: i.schoolUrl, school: i.school, username: i.username }),
    keyFields: ["name", "schoolUrl"],
    secretFields: ["password", "mobileKey"],
  });
  const { fields, update, stored } = form;
  const keyStored = stored?.hasMobileKey ?? false;
  const text = textFieldsOf(form, TEXT_FIELDS);
  return (
    <IntegrationFormFrame form={form} kind="WebUntis">
      {text("name")}
      {text("schoolUrl")}
      {text("school")}
      {text("username")}
      <PasswordField form={form} />
      <SecretField
        label="Mobile-Schlüssel (optional, aus dem QR-Code)"
        testId="integration-mobile-key-input"
        value={fields.mobileKey}
        // Typing a key unticks "remove".
        onChange={(mobileKey) => update({ mobileKey, clearMobileKey: false })}
        placeholder={
          keyStored ? "leer lassen zum Behalten" : "z.B. ABCD1234… (Schlüssel aus dem WebUntis-Mobile-Zugang)"
        }
        storedTestId="integration-mobile-key-stored"
        storedNote={keyStored ? "Gespeicherter Mobile-Token: ******** - leer lassen, um ihn zu behalten." : null}
      >
        {keyStored && (
          <label className="flex min-h-11 items-center gap-3 text-base text-slate-800">
            <input
              type="checkbox"
              data-testid="integration-clear-mobile-key-input"
              className="size-6"
              checked={fields.clearMobileKey}
              disabled={fields.mobileKey.trim() !== ""}
              onChange={(event) => update({ clearMobileKey: event.target.checked })}
            />
            Mobile-Schlüssel entfernen
          </label>
        )}
        <p className="m-0 text-sm text-slate-500">
          Wenn das Passwort nicht funktioniert (z.B. nur Mobile-Zugang per QR-Code): den Schlüssel aus dem
          Mobile-Berechtigungsnachweis der WebUntis-Kontoeinstellungen hier eintragen. Er wird verschlüsselt
          gespeichert; die Anmeldung läuft dann tokenbasiert ohne Passwort.
        </p>
      </SecretField>
    </IntegrationFormFrame>
  );
}
