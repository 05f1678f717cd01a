// "/parents/integrations/<type>/new" and ".../<id>/edit": the form of the type the path names,
// for a signed-in parent.
import { Suspense } from "react";
import { useLocation, useParams } from "react-router";

import { BackLink } from "../../ui";
import { WithParentSession } from "../parents";
import { LIST_PATH } from "./IntegrationFormParts";
import { integrationForms } from "./integrationForms";
import { integrationTypeForPath } from "./integrationTypes";

export function IntegrationFormRoute() {
  const { pathname } = useLocation();
  const { integrationId } = useParams();
  const info = integrationTypeForPath(pathname);
  if (!info) {
    return (
      <main className="mx-auto flex max-w-3xl flex-col gap-6 p-6 text-lg text-slate-700">
        <BackLink to={LIST_PATH} testId="parent-back-button" />
        <p className="m-0">Unbekannter Verbindungstyp.</p>
      </main>
    );
  }
  const Form = integrationForms[info.type];
  return (
    <WithParentSession>
      {(token) => (
        <Suspense fallback={<main className="p-8 text-lg text-slate-500">Formular wird geladen.</main>}>
          {/* A new key per connection: the fields of one never show in another's form. */}
          <Form key={integrationId ?? "new"} integrationId={integrationId ?? null} token={token} />
        </Suspense>
      )}
    </WithParentSession>
  );
}
