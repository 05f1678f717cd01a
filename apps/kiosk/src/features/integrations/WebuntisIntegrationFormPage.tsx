// The form of a school timetable connection (WebUntis).
import { TextField } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { IntegrationFormFrame, NameField, PasswordField, SecretField } from "./IntegrationFormParts";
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

export function WebuntisIntegrationFormPage({ integrationId }: IntegrationFormProps) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <WebuntisForm integrationId={integrationId} token={token} />;
}

function WebuntisForm({ integrationId, token }: IntegrationFormProps & { token: string }) {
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
  return (
    <IntegrationFormFrame
      form={form}
      heading={form.existing ? "WebUntis-Verbindung bearbeiten" : "Neue WebUntis-Verbindung"}
    >
      <NameField
        value={fields.name}
        onChange={(name) => update({ name })}
        placeholder="z.B. Stundenplan Mia"
        hint="Der Name erscheint als Überschrift im Stundenplan-Widget und muss pro WebUntis-Typ eindeutig sein."
      />
      <TextField
        label="Schul-URL (WebUntis-Portal)"
        testId="integration-school-url-input"
        value={fields.schoolUrl}
        onChange={(schoolUrl) => update({ schoolUrl })}
        placeholder="z.B. schule.webuntis.example"
      />
      <TextField
        label="Schul-Kürzel"
        testId="integration-school-input"
        value={fields.school}
        onChange={(school) => update({ school })}
        placeholder="z.B. gs-am-park"
      />
      <TextField
        label="Benutzername"
        testId="integration-username-input"
        value={fields.username}
        onChange={(username) => update({ username })}
        placeholder="z.B. max.mustermann"
        noAutocomplete
      />
      <PasswordField
        value={fields.password}
        onChange={(password) => update({ password })}
        stored={stored?.hasPassword ?? false}
      />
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
