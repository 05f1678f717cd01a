// The state every connection form shares: the stored connection, the fields, "Speichern und
// Prüfen" (check, save, test) and its outcome. Secrets leave the page state as soon as the core
// has them.
import type { Integration, IntegrationTestResult, IntegrationType } from "@pellora/contracts";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { ScreenMessageError } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { markLocalMutation } from "../live";
import { checkConfig, type FieldsOf, formErrorText, isComplete } from "./integrationRules";
import { useIntegrationsQuery } from "./integrationsQuery";
import { editPath } from "./integrationTypes";

interface FormNavigationState {
  integrationTestResult?: IntegrationTestResult;
  integrationFormError?: string;
}

export interface IntegrationFormSetup<T extends IntegrationType> {
  type: T;
  integrationId: string | null;
  token: string;
  empty: FieldsOf<T>;
  /** The stored connection's non-secret fields, taken over while the key fields are empty. */
  takeOver: (integration: Extract<Integration, { type: T }>) => Partial<FieldsOf<T>>;
  keyFields: readonly (keyof FieldsOf<T>)[];
  /** The secret fields, emptied after every save. */
  secretFields: readonly (keyof FieldsOf<T>)[];
}

export async function refreshIntegrations(queryClient: ReturnType<typeof useQueryClient>): Promise<void> {
  markLocalMutation();
  await queryClient.invalidateQueries({ queryKey: queryKeys.integrations() });
  await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
}

export function useIntegrationForm<T extends IntegrationType>(setup: IntegrationFormSetup<T>) {
  const { type, integrationId, token, empty, takeOver, keyFields, secretFields } = setup;
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const location = useLocation();
  const carried = (location.state ?? {}) as FormNavigationState;

  const list = useIntegrationsQuery(token);
  const stored = integrationId
    ? (list.data?.find((i) => i.id === integrationId && i.type === type) as
        Extract<Integration, { type: T }> | undefined)
    : undefined;

  const [fields, setFields] = useState<FieldsOf<T>>(empty);
  const [testResult, setTestResult] = useState<IntegrationTestResult | null>(carried.integrationTestResult ?? null);
  const [formError, setFormError] = useState<string | null>(carried.integrationFormError ?? null);
  const [takenFrom, setTakenFrom] = useState<string | null>(null);

  // The stored fields arrive once; they fill the form only while its key fields are still empty.
  if (stored && takenFrom !== stored.id) {
    setTakenFrom(stored.id);
    if (keyFields.every((k) => String(fields[k]).trim() === "")) setFields({ ...fields, ...takeOver(stored) });
  }

  const update = (patch: Partial<FieldsOf<T>>) => setFields((current) => ({ ...current, ...patch }));
  const existing = integrationId !== null;
  const clearSecrets = () =>
    setFields((current) => {
      const next = { ...current };
      for (const k of secretFields) (next as unknown as Record<string, unknown>)[k as string] = "";
      return next;
    });

  const save = useMutation({
    mutationFn: async () => {
      const checked = checkConfig(type, fields);
      if (!checked.ok) throw new ScreenMessageError(checked.message);
      const saved = integrationId
        ? await coreApi.updateIntegration(
            integrationId,
            { name: checked.config.name as string, config: checked.config },
            token,
          )
        : await coreApi.createIntegration({ type, config: checked.config }, token);
      // The core has the secrets now; the page does not keep them.
      clearSecrets();
      try {
        return { saved, result: await coreApi.testIntegration(saved.id, token) };
      } catch (error) {
        throw Object.assign(error instanceof Error ? error : new Error(String(error)), { savedId: saved.id });
      }
    },
    onSuccess: async ({ saved, result }) => {
      setTestResult(result);
      setFormError(null);
      await refreshIntegrations(queryClient);
      if (!existing) {
        const state: FormNavigationState = { integrationTestResult: result };
        void navigate(editPath(type, saved.id), { replace: true, state });
      }
    },
    onError: async (error: unknown) => {
      setTestResult(null);
      const message = formErrorText(type, error);
      setFormError(message);
      const savedId = (error as { savedId?: string } | null)?.savedId;
      if (savedId) {
        await refreshIntegrations(queryClient);
        // Saved but not tested: from here on the form changes that connection instead of adding another.
        if (!existing) {
          const state: FormNavigationState = { integrationFormError: message };
          void navigate(editPath(type, savedId), { replace: true, state });
        }
      }
    },
  });

  return {
    type,
    fields,
    update,
    existing,
    stored,
    testResult,
    formError,
    setFormError,
    complete: isComplete(type, fields, existing),
    save,
  };
}

export type IntegrationForm<T extends IntegrationType> = ReturnType<typeof useIntegrationForm<T>>;
