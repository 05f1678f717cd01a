// The form of a school canteen account (PCA Kantine), with the client-id lookup by school number.
import { useMutation } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { Button, Field, fieldClass } from "../../ui";
import { IntegrationFormFrame, nameField, PasswordField, textFieldsOf } from "./IntegrationFormParts";
import { formErrorText, type PcaKantineFields } from "./integrationRules";
import type { IntegrationFormProps } from "./integrationTypes";
import { type IntegrationForm, useIntegrationForm } from "./useIntegrationForm";

const EMPTY: PcaKantineFields = { name: "", schoolNumber: "", portalUrl: "", clientId: "", username: "", password: "" };

const TEXT_FIELDS = {
  name: nameField("z.B. Mensa Grundschule"),
  portalUrl: {
    label: "Portal-URL",
    testId: "integration-portal-url-input",
    placeholder: "z.B. https://kantine.example.org",
    hint: "Schul-Nr. oder Portal-URL reicht. Beides darf gespeichert werden.",
  },
  username: {
    label: "Benutzername",
    testId: "integration-username-input",
    placeholder: "Benutzername",
    noAutocomplete: true,
  },
};

export function PcaKantineIntegrationFormPage({ integrationId, token }: IntegrationFormProps) {
  const form = useIntegrationForm({
    type: "pca_kantine",
    integrationId,
    token,
    empty: EMPTY,
    takeOver: (i) => ({
      name: i.name,
      schoolNumber: i.schoolNumber ?? "",
      portalUrl: i.portalUrl ?? "",
      clientId: i.clientId === null ? "" : String(i.clientId),
      username: i.username,
    }),
    keyFields: ["name", "username"],
    secretFields: ["password"],
  });
  const { fields, update } = form;
  const text = textFieldsOf(form, TEXT_FIELDS);
  return (
    <IntegrationFormFrame form={form} kind="PCA-Kantine">
      {text("name")}
      <SchoolNumberField form={form} token={token} />
      {text("portalUrl")}
      <Field label="Client-ID">
        {(ids) => (
          <input
            {...ids}
            type="number"
            min={1}
            step={1}
            data-testid="integration-client-id-input"
            className={fieldClass}
            value={fields.clientId}
            placeholder="wird aus der Schul-Nr. abgefragt"
            onChange={(event) => update({ clientId: event.target.value })}
          />
        )}
      </Field>
      {text("username")}
      <PasswordField form={form} />
    </IntegrationFormFrame>
  );
}

/** "Schul-Nr." with the button that asks the core for the school's client id (and portal). */
function SchoolNumberField({ form, token }: { form: IntegrationForm<"pca_kantine">; token: string }) {
  const { fields, update, setFormError } = form;
  const lookup = useMutation({
    mutationFn: () => coreApi.resolvePcaKantineClientId(fields.schoolNumber, token),
    onSuccess: (info) => {
      const portal = fields.portalUrl.trim();
      update({
        clientId: String(info.clientId),
        portalUrl: portal !== "" ? portal : info.clientDomain ? `https://${info.clientDomain}` : fields.portalUrl,
      });
      setFormError(null);
    },
    onError: (error) => setFormError(formErrorText("pca_kantine", error)),
  });
  const canLookUp = fields.schoolNumber.trim() !== "" && fields.clientId === "" && !lookup.isPending;
  return (
    <Field label="Schul-Nr.">
      {(ids) => (
        <div className="flex flex-wrap gap-3">
          <input
            {...ids}
            data-testid="integration-school-number-input"
            className={`${fieldClass} min-h-14 min-w-0 flex-1`}
            value={fields.schoolNumber}
            placeholder="z.B. 12345"
            onChange={(event) => update({ schoolNumber: event.target.value })}
          />
          <Button
            type="button"
            variant="secondary"
            data-testid="integration-resolve-client-id-button"
            disabled={!canLookUp}
            onClick={() => lookup.mutate()}
          >
            {lookup.isPending ? "Frage ab..." : "Client-ID abfragen"}
          </Button>
        </div>
      )}
    </Field>
  );
}
