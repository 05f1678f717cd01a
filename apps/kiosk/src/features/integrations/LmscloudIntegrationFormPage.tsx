// The form of a library account (LMSCloud).
import { TextField } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { IntegrationFormFrame, NameField, PasswordField } from "./IntegrationFormParts";
import type { LmscloudFields } from "./integrationRules";
import type { IntegrationFormProps } from "./integrationTypes";
import { useIntegrationForm } from "./useIntegrationForm";

const EMPTY: LmscloudFields = { name: "", portalUrl: "", login: "", password: "" };

export function LmscloudIntegrationFormPage({ integrationId }: IntegrationFormProps) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <LmscloudForm integrationId={integrationId} token={token} />;
}

function LmscloudForm({ integrationId, token }: IntegrationFormProps & { token: string }) {
  const form = useIntegrationForm({
    type: "lmscloud",
    integrationId,
    token,
    empty: EMPTY,
    takeOver: (i) => ({ name: i.name, portalUrl: i.portalUrl, login: i.login }),
    keyFields: ["name", "portalUrl"],
    secretFields: ["password"],
  });
  const { fields, update, stored } = form;
  return (
    <IntegrationFormFrame
      form={form}
      heading={form.existing ? "LMSCloud-Verbindung bearbeiten" : "Neue LMSCloud-Verbindung"}
    >
      <NameField value={fields.name} onChange={(name) => update({ name })} placeholder="z.B. Stadtbücherei" />
      <TextField
        label="LMSCloud-Portal"
        testId="integration-portal-url-input"
        value={fields.portalUrl}
        onChange={(portalUrl) => update({ portalUrl })}
        placeholder="z.B. https://buecherei.example.org"
      />
      <TextField
        label="Benutzername oder Ausweisnummer"
        testId="integration-login-input"
        value={fields.login}
        onChange={(login) => update({ login })}
        placeholder="Ausweisnummer"
        noAutocomplete
      />
      <PasswordField
        value={fields.password}
        onChange={(password) => update({ password })}
        stored={stored?.hasPassword ?? false}
      />
    </IntegrationFormFrame>
  );
}
