// The form of a school canteen account (PCA Kantine), with the client-id lookup by school number.
import { useMutation } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { Button, Field, fieldClass, TextField } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { RedirectToParentLogin } from "../parents/RedirectToParentLogin";
import { IntegrationFormFrame, NameField, PasswordField } from "./IntegrationFormParts";
import { formErrorText, type PcaKantineFields } from "./integrationRules";
import type { IntegrationFormProps } from "./integrationTypes";
import { useIntegrationForm } from "./useIntegrationForm";

const EMPTY: PcaKantineFields = { name: "", schoolNumber: "", portalUrl: "", clientId: "", username: "", password: "" };

export function PcaKantineIntegrationFormPage({ integrationId }: IntegrationFormProps) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <PcaKantineForm integrationId={integrationId} token={token} />;
}

function PcaKantineForm({ integrationId, token }: IntegrationFormProps & { token: string }) {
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
  const { fields, update, stored, setFormError } = form;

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
    <IntegrationFormFrame
      form={form}
      heading={form.existing ? "PCA-Kantine-Verbindung bearbeiten" : "Neue PCA-Kantine-Verbindung"}
    >
      <NameField value={fields.name} onChange={(name) => update({ name })} placeholder="z.B. Mensa Grundschule" />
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
      <TextField
        label="Portal-URL"
        testId="integration-portal-url-input"
        value={fields.portalUrl}
        onChange={(portalUrl) => update({ portalUrl })}
        placeholder="z.B. https://kantine.example.org"
        hint="Schul-Nr. oder Portal-URL reicht. Beides darf gespeichert werden."
      />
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
      <TextField
        label="Benutzername"
        testId="integration-username-input"
        value={fields.username}
        onChange={(username) => update({ username })}
        placeholder="Benutzername"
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
