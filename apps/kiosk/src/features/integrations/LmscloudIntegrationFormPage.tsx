// The form of a library account (LMSCloud).
import { IntegrationFormFrame, nameField, PasswordField, textFieldsOf } from "./IntegrationFormParts";
import type { LmscloudFields } from "./integrationRules";
import type { IntegrationFormProps } from "./integrationTypes";
import { useIntegrationForm } from "./useIntegrationForm";

const EMPTY: LmscloudFields = { name: "", portalUrl: "", login: "", password: "" };

const TEXT_FIELDS = {
  name: nameField("z.B. Stadtbücherei"),
  portalUrl: {
    label: "LMSCloud-Portal",
    testId: "integration-portal-url-input",
    placeholder: "z.B. https://buecherei.example.org",
  },
  login: {
    label: "Benutzername oder Ausweisnummer",
    testId: "integration-login-input",
    placeholder: "Ausweisnummer",
    noAutocomplete: true,
  },
};

export function LmscloudIntegrationFormPage({ integrationId, token }: IntegrationFormProps) {
  const form = useIntegrationForm({
    type: "lmscloud",
    integrationId,
    token,
    empty: EMPTY,
    takeOver: (i) => ({ name: i.name, portalUrl: i.portalUrl, login: i.login }),
    keyFields: ["name", "portalUrl"],
    secretFields: ["password"],
  });
  const text = textFieldsOf(form, TEXT_FIELDS);
  return (
    <IntegrationFormFrame form={form} kind="LMSCloud">
      {text("name")}
      {text("portalUrl")}
      {text("login")}
      <PasswordField form={form} />
    </IntegrationFormFrame>
  );
}
