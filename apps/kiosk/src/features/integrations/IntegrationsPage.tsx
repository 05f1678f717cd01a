// "/parents/integrations": the family's external connections with their state, and the way to
// add, change and delete them.
import type { Integration } from "@pellora/contracts";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Plus, SquarePen, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { coreErrorText } from "../../api/errors";
import { BackLink, Button, Card, ConfirmDialog, Modal } from "../../ui";
import { WithParentSession } from "../parents";
import { deleteQuestion, integrationDetail, lastFetchedText } from "./integrationRules";
import { useIntegrationsQuery } from "./integrationsQuery";
import { editPath, integrationTypeInfo, integrationTypes } from "./integrationTypes";
import { refreshIntegrations } from "./useIntegrationForm";

const STATUS: Record<Integration["status"], { label: string; tone: string }> = {
  OK: { label: "OK", tone: "bg-emerald-100 text-emerald-800" },
  ERROR: { label: "Fehler", tone: "bg-red-100 text-red-700" },
  UNTESTED: { label: "Ungeprüft", tone: "bg-slate-200 text-slate-700" },
};

const iconButton =
  "inline-flex size-12 cursor-pointer items-center justify-center rounded-2xl bg-slate-100 text-slate-800 hover:bg-slate-200 focus-visible:outline-2 focus-visible:outline-sky-600";

export function IntegrationsPage() {
  return <WithParentSession>{(token) => <IntegrationsBody token={token} />}</WithParentSession>;
}

/** Deleting a connection after the question: the one asked about and the call. */
function useDeleteIntegration(token: string) {
  const queryClient = useQueryClient();
  const [toDelete, setToDelete] = useState<Integration | null>(null);
  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteIntegration(id, token),
    onSuccess: async () => {
      setToDelete(null);
      await refreshIntegrations(queryClient);
    },
  });
  const ask = (integration: Integration) => {
    remove.reset();
    setToDelete(integration);
  };
  return { toDelete, ask, cancel: () => setToDelete(null), remove };
}

function IntegrationsBody({ token }: { token: string }) {
  const navigate = useNavigate();
  const list = useIntegrationsQuery(token);
  const [choosing, setChoosing] = useState(false);
  const { toDelete, ask, cancel, remove } = useDeleteIntegration(token);

  const integrations = list.data ?? [];
  return (
    <main className="mx-auto flex min-h-screen max-w-5xl flex-col gap-6 p-6 text-slate-950">
      <BackLink to="/parents" testId="parent-back-button" />
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <p className="m-0 text-sm font-semibold tracking-wide text-slate-500 uppercase">Integrationen</p>
          <h1 className="m-0 text-3xl font-bold">Externe Verbindungen</h1>
        </div>
        <Button type="button" data-testid="integrations-new-button" onClick={() => setChoosing(true)}>
          <Plus aria-hidden="true" className="size-5" />
          Neue Verbindung
        </Button>
      </div>

      <div className="flex flex-col gap-4">
        {integrations.map((integration) => (
          <IntegrationCard
            key={integration.id}
            integration={integration}
            onEdit={() => void navigate(editPath(integration.type, integration.id))}
            onDelete={() => ask(integration)}
          />
        ))}
        {!list.isFetching && integrations.length === 0 && (
          <p data-testid="integrations-empty" className="m-0 rounded-2xl bg-white p-6 text-lg text-slate-600">
            Noch keine Verbindungen. Lege oben eine neue Verbindung an.
          </p>
        )}
        {remove.error && (
          <p role="alert" className="m-0 text-base font-semibold text-red-700">
            {coreErrorText(remove.error, "Die Verbindung konnte nicht gelöscht werden.")}
          </p>
        )}
      </div>

      {choosing && <IntegrationTypeDialog onClose={() => setChoosing(false)} />}

      <ConfirmDialog
        isOpen={toDelete !== null}
        variant="danger"
        title="Verbindung löschen?"
        message={toDelete ? deleteQuestion(toDelete) : ""}
        confirmLabel="Löschen"
        isPending={remove.isPending}
        onConfirm={() => toDelete && remove.mutate(toDelete.id)}
        onCancel={cancel}
      />
    </main>
  );
}

/** "Neue Verbindung": the kinds of connection to choose from; a choice opens its empty form. */
function IntegrationTypeDialog({ onClose }: { onClose: () => void }) {
  const navigate = useNavigate();
  return (
    <Modal
      aria-labelledby="integration-type-title"
      data-testid="integration-type-dialog"
      onEscape={onClose}
      className="max-w-xl"
    >
      <div className="flex items-center justify-between gap-4">
        <h2 id="integration-type-title" className="m-0 text-2xl font-bold">
          Neue Verbindung
        </h2>
        <Button type="button" variant="secondary" onClick={onClose}>
          Schliessen
        </Button>
      </div>
      <div className="mt-4 flex flex-col gap-3">
        {integrationTypes.map((info) => (
          <button
            key={info.type}
            type="button"
            data-testid={`integration-type-${info.type}`}
            onClick={() => {
              onClose();
              void navigate(`${info.routeBase}/new`);
            }}
            className="flex min-h-16 cursor-pointer items-center gap-4 rounded-2xl border border-slate-200 bg-white p-4 text-left hover:bg-slate-50 focus-visible:outline-2 focus-visible:outline-sky-600"
          >
            <info.icon aria-hidden="true" className="size-8 shrink-0 text-sky-700" />
            <span className="flex flex-col">
              <span className="text-lg font-semibold">{info.label}</span>
              <span className="text-base text-slate-600">{info.description}</span>
            </span>
          </button>
        ))}
      </div>
    </Modal>
  );
}

function IntegrationCard({
  integration,
  onEdit,
  onDelete,
}: {
  integration: Integration;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const id = integration.id;
  const status = STATUS[integration.status] ?? STATUS.UNTESTED;
  const usage = integration.widgetUsageCount;
  return (
    <Card data-testid={`integration-row-${id}`} className="flex items-start gap-4">
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <div className="flex flex-wrap items-center gap-2">
          <span
            data-testid={`integration-type-${id}`}
            className="rounded-full bg-sky-100 px-3 py-1 text-sm font-semibold text-sky-800"
          >
            {integrationTypeInfo(integration.type).label}
          </span>
          <span className="text-xl font-bold break-words">{integration.name}</span>
          <span
            data-testid={`integration-status-${id}`}
            className={`rounded-full px-3 py-1 text-sm font-semibold ${status.tone}`}
          >
            {status.label}
          </span>
        </div>
        <p data-testid={`integration-detail-${id}`} className="m-0 text-base break-words text-slate-700">
          {integrationDetail(integration)}
        </p>
        <p className="m-0 text-sm text-slate-500">
          {lastFetchedText(integration.lastFetchedAt)}
          {usage > 0 && ` · ${usage} Widget(s) nutzen diese Verbindung`}
        </p>
        {integration.status === "ERROR" && integration.lastError && (
          <p data-testid={`integration-error-${id}`} className="m-0 text-base font-semibold text-red-700">
            {integration.lastError}
          </p>
        )}
      </div>
      <div className="flex shrink-0 gap-2">
        <button
          type="button"
          data-testid={`integration-edit-${id}`}
          aria-label="Verbindung bearbeiten"
          className={iconButton}
          onClick={onEdit}
        >
          <SquarePen aria-hidden="true" className="size-6" />
        </button>
        <button
          type="button"
          data-testid={`integration-delete-${id}`}
          aria-label="Verbindung löschen"
          className={`${iconButton} text-red-700`}
          onClick={onDelete}
        >
          <Trash2 aria-hidden="true" className="size-6" />
        </button>
      </div>
    </Card>
  );
}
